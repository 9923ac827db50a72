#!/usr/bin/env python3
"""Writes the seed corpus in fuzz/corpus/<harness>/: one input per named scenario.

The protocol harnesses read their input through libFuzzer's FuzzedDataProvider: numbers are
taken from the end of the input, byte strings from its front. Seed builds an input in the order
the harness consumes it, so that each scenario below reads as the conversation it drives
(see fuzzed_replies.cpp for what each answer means).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

FAILED_WRITE, SILENCE, RAW, WHOLE, SINGLE_BYTES, AFTER_GARBAGE, CORRUPTED, TRAILING = range(8)
MODEL_ROW = {"TN5": 1, "MR5-R-V2": 4, "HU": 5, "40KW5-AIO": 7, "QIT-MR5-V2": 9, "BT600": 17,
             "BT600-AIO": 18, "HU46": 19}
LARGEST_IMAGE = 4096 + 6000


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.tail = bytearray()  # numbers, in the order they are consumed

    def number(self, value, low, high):
        assert low <= value <= high
        width = ((high - low).bit_length() + 7) // 8
        self.tail += (value - low).to_bytes(width, "big") if width else b""
        return self

    def u8(self, value):
        return self.number(value, 0, 255)

    def flag(self, value):
        return self.u8(1 if value else 0)

    def raw(self, data):
        self.front += data
        return self

    def data(self):
        return bytes(self.front) + bytes(reversed(self.tail))

    # ---- the harnesses' own choices ----
    def model(self, name):
        return self.number(MODEL_ROW[name], 0, 31)

    def image_length(self, length):
        return self.number(length, 0, LARGEST_IMAGE)

    def delay(self, ms):
        return self.number(ms, 0, 3500)

    # ---- answers to one write ----
    def silence(self):
        return self.u8(SILENCE)

    def failed_write(self, accepted, written):
        return self.u8(FAILED_WRITE).number(accepted, 0, written - 1)

    def answer(self, delivery, fields, delay=0, gap=0):
        """One reply: Whole takes its delay before the reply's own fields, SingleBytes the
        fields first, then the gap between bytes, then the delay."""
        self.u8(delivery)
        if delivery == SINGLE_BYTES:
            fields()
            return self.number(gap, 0, 1200).delay(delay)
        self.delay(delay)
        fields()
        return self

    def ack(self, reply=0x06, delay=0, delivery=WHOLE, gap=0):
        """A one-byte loader reply: ACK, 0x16 or 0x15."""
        index = {0x06: 0, 0x16: 2, 0x15: 3}[reply]
        return self.answer(delivery, lambda: self.flag(True).flag(True).number(index, 0, 3),
                           delay, gap)

    def loader_id(self, masked=False, delay=0):
        return self.u8(WHOLE).delay(delay).flag(True).number(1 if masked else 0, 0, 3)

    def loader_version(self, b1, b2):
        return self.u8(WHOLE).delay(0).flag(True).u8(b1).u8(b2)

    def modbus_status(self, status, delivery=WHOLE, delay=0, gap=0, exception=None):
        """A function 0x64 reply with status 5 or 6 and the model's ID, or an exception."""
        def fields():
            if exception is not None:
                self.number(2, 0, 3).number(exception[0], 0, 3).number(exception[1], 0, 8)
            else:
                self.number({5: 0, 6: 1}[status], 0, 3).number(0, 0, 3)
        return self.answer(delivery, fields, delay, gap)

    def modbus_raw_status(self, status):
        return self.u8(WHOLE).delay(0).number(3, 0, 3).u8(status).number(0, 0, 3)

    def register(self, value, delay=0):
        return self.u8(WHOLE).delay(delay).number(value, 0, 0xFFFF)


def app_mode_seeds():
    def wake(seed):
        for _ in range(5):
            seed.silence()
        return seed

    def full(model, erase_status=6):
        s = wake(Seed().model(model)).modbus_status(5).modbus_status(6)
        s.register(0x4138).register(0x0040).register(1).modbus_raw_status(0x10)
        return s.modbus_status(erase_status).silence()  # the follow-up frame gets no answer

    yield "app_tn5_full", full("TN5")
    yield "app_bt600_aio_full", full("BT600-AIO")
    yield "app_qit_full", full("QIT-MR5-V2")
    s = wake(Seed().model("MR5-R-V2")).modbus_status(5).modbus_status(6)
    s.register(0x4138).register(0x0040).register(0)
    s.silence().modbus_raw_status(0x10)  # the version read answered at its second attempt
    yield "app_power_cycle_silent_erase", s.silence()  # silence accepts the erase request
    s = wake(Seed().model("TN5"))
    for _ in range(6):
        s.modbus_status(0, exception=(1, 0))
    yield "app_run_mode", s
    s = wake(Seed().model("HU")).modbus_status(6, delivery=SINGLE_BYTES, delay=20, gap=150)
    yield "app_loader_mode_split", s
    s = wake(Seed().model("TN5")).u8(RAW).number(19, 0, 40).delay(10)
    s.raw(b":0064015906000000\r\n")  # a whole reply with a wrong LRC
    yield "app_garbage_then_silence", s.modbus_status(5, delay=3400)


def loader_seeds():
    def full(model, length, steps):
        s = Seed().model(model).image_length(length).loader_id(masked=model == "QIT-MR5-V2")
        s.loader_version(0x01, 0x23)
        for _ in range(steps + 1):
            s.ack()
        return s.ack()  # UPDATE

    yield "loader_tn5_full", full("TN5", 4097, 3)
    yield "loader_bt600_full", full("BT600", 4096 + 4097, 2)
    yield "loader_qit_full", full("QIT-MR5-V2", 100, 1)
    yield "loader_40kw5_full", full("40KW5-AIO", 9000, 4)
    s = Seed().model("BT600").image_length(4096 + 4096).loader_id().loader_version(0, 0x90)
    yield "loader_bt600_lost_erase_ack", s.silence()
    s = Seed().model("HU").image_length(9000).loader_id().loader_version(0x01, 0x00)
    s.ack(0x15).ack().ack(delay=3200)
    yield "loader_hu_nak_and_late", s


def send_fw_seeds():
    def acks(seed, count):
        for _ in range(count):
            seed.ack()
        return seed

    yield "fw_bt600_three_blocks", acks(Seed().model("BT600").image_length(4096 + 600), 4)
    yield "fw_tn5_three_blocks", acks(Seed().model("TN5").image_length(300), 4)
    yield "fw_hu46_empty", acks(Seed().model("HU46").image_length(0), 1)
    s = Seed().model("TN5").image_length(200).ack(0x15).ack().ack(0x15).ack(0x15).ack()
    yield "fw_tn5_naks", s.ack()
    yield "fw_bt600_flash_error", Seed().model("BT600").image_length(4096 + 512).ack().ack(0x16)
    s = Seed().model("40KW5-AIO").image_length(256).ack(delivery=SINGLE_BYTES, delay=2900)
    yield "fw_40kw5_late_ack", s.ack(0x16).ack()
    s = Seed().model("TN5").image_length(129).failed_write(60, 133).ack().ack()
    yield "fw_tn5_short_write", s.ack()


def check_lrc_seeds():
    for name, text in [("lrc_wakeup", b"007F81"), ("lrc_wrong", b"007F80"),
                       ("lrc_lower_case", b"007f81"), ("lrc_handshake", b"006401590500003D"),
                       ("lrc_register", b"000302413882"), ("lrc_odd", b"007F8")]:
        yield name, Seed().raw(bytes([len(text)]) + text)


def cli_options_seeds():
    for name, words in [("cli_update", ["--port", "/dev/ttyUSB0", "--model", "TN5", "--yes"]),
                        ("cli_attached", ["--port=/dev/pts/3", "--image=fw.bin", "--json"]),
                        ("cli_lists", ["--list-models", "--list-ports"]),
                        ("cli_twice", ["--model", "HU", "--model", "HU"]),
                        ("cli_missing_value", ["--image"]),
                        ("cli_flag_value", ["--yes=1"]),
                        ("cli_stray", ["TN5"]), ("cli_help", ["--help", "--version"])]:
        yield name, Seed().raw(b"\0".join(w.encode() for w in words))


def main():
    harnesses = {"cli_options_fuzzer": cli_options_seeds,"app_mode_fuzzer": app_mode_seeds, "loader_fuzzer": loader_seeds,
                 "send_fw_fuzzer": send_fw_seeds, "check_lrc_fuzzer": check_lrc_seeds}
    for harness, seeds in harnesses.items():
        folder = os.path.join(HERE, "corpus", harness)
        os.makedirs(folder, exist_ok=True)
        for name, seed in seeds():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(seed.data())
    return 0


if __name__ == "__main__":
    sys.exit(main())
