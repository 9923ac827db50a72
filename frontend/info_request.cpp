#include "frontend/info_request.h"

#include <algorithm>
#include <iterator>

#include "build_config.h"
#include "core/image_resource.h"
#include "core/model_selection.h"

namespace norvane::frontend {

InfoRequest FindInfoRequest(std::span<const std::string_view> arguments) {
  constexpr std::string_view kTakesAValue[] = {"--port", "--trace", "--history-file"};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") return InfoRequest::Help;
    if (argument == "--version") return InfoRequest::Version;
    if (std::find(std::begin(kTakesAValue), std::end(kTakesAValue), argument) !=
        std::end(kTakesAValue)) {
      ++i;  // its value, whatever it reads
    }
  }
  return InfoRequest::None;
}

std::string VersionText() {
  SharedState defaults;
  SelectDefaultModel(defaults, build::kImageBuildName);
  return std::string("norvane-fwupdate ") + build::kVersion +
         "\nembedded image: " + build::kImageBuildName +
         "\nembedded image SHA-256: " + kEmbeddedImageSha256 + "\nmodel: " + defaults.selectedPLC +
         "\n";
}

}  // namespace norvane::frontend
