// How a record names its image: the embedded image by the SHA-256 the build worked out, which
// must be that of the bytes the program carries; a supplied image by its bytes' digest, or by the
// digest the front end worked out once for the whole run.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image_resource.h"
#include "core/shared_state.h"
#include "records/update_recorder.h"
#include "text/sha256.h"

namespace norvane::records {
namespace {

TEST(ImageFacts, TheEmbeddedImageIsNamedByTheDigestOfTheBytesItCarries) {
  const ImageResource image = FindImageResource();
  ASSERT_NE(image.bytes, nullptr);
  const std::string digest = text::Sha256Hex({image.bytes, image.size});
  ReleaseImageResource(image.handle);

  const SharedState none;
  const ImageFacts facts = DescribeImage(none);
  EXPECT_EQ(facts.length, image.size);
  EXPECT_EQ(facts.sha256, digest);
  EXPECT_EQ(EmbeddedImageSha256(), digest);
}

TEST(ImageFacts, ASuppliedImageIsNamedByItsBytesOrByTheDigestOfTheRun) {
  const std::vector<std::uint8_t> bytes{'a', 'b', 'c'};
  SharedState state;
  state.suppliedImage = std::span<const std::uint8_t>(bytes);
  EXPECT_EQ(DescribeImage(state).sha256,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(DescribeImage(state).length, 3u);

  // The run's digest is taken as it is: the record does not read the image again.
  state.suppliedImageSha256 = std::string(64, 'f');
  EXPECT_EQ(DescribeImage(state).sha256, std::string(64, 'f'));
}

}  // namespace
}  // namespace norvane::records
