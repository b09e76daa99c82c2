"""PyVISA (Debian's python3-pyvisa) over libkx7468visa.so with simulated
generators from KX7468_SIMBUS: what a user's script does, start to end.

    pyvisa_over_library.py <path of libkx7468visa.so>
"""
import os
import subprocess
import sys

import pyvisa
from pyvisa import constants, errors


def expect_error(code, call, *args, **kwargs):
    try:
        call(*args, **kwargs)
    except errors.VisaIOError as error:
        assert error.error_code == code, (call, error)
        return
    raise AssertionError(f"{call} did not fail with {code}")


SIMBUS = "VXI0::3::INSTR,model=7468K;VXI0::5::INSTR,model=7468K,delay=2000"
MALFORMED = "VXI0::3::INSTR,model=7468K,slot=x"


def refused(library):
    """A malformed setting: the resource manager does not open."""
    os.environ["KX7468_SIMBUS"] = MALFORMED
    expect_error(constants.StatusCode.error_invalid_setup, pyvisa.ResourceManager, library)


def main(library):
    # The library reads the setting once in a process: the malformed one in
    # a process of its own, which also shows the message.
    check = subprocess.run([sys.executable, __file__, library, "--malformed"],
                           capture_output=True, text=True, timeout=30)
    assert check.returncode == 0, check.stdout + check.stderr
    assert "KX7468_SIMBUS entry 1" in check.stderr and "slot" in check.stderr, check.stderr

    os.environ["KX7468_SIMBUS"] = SIMBUS
    os.environ.pop("KX7468_VXI11", None)
    rm = pyvisa.ResourceManager(library)
    found = rm.list_resources("?*INSTR")
    assert found == ("VXI0::3::INSTR", "VXI0::5::INSTR"), found

    # PyVISA takes a VXI INSTR for register-based: say it is message-based.
    message_based = pyvisa.resources.MessageBasedResource
    with rm.open_resource("vxi0::3::instr", resource_pyclass=message_based) as inst:
        assert inst.resource_name == "VXI0::3::INSTR", inst.resource_name
        assert inst.interface_type == constants.InterfaceType.vxi
        inst.timeout = 1500
        assert inst.timeout == 1500, inst.timeout
        inst.read_termination = "\n"
        inst.write_termination = "\n"
        assert inst.query("*IDN?").startswith("KXI,7468K,"), "identity"

        # Binary values both ways: a segment of 16-bit points and back.
        points = [(i * 37) % 65536 for i in range(5000)]
        inst.write("TRAC:DEF 1,5000")
        inst.write("TRAC:SEL 1")
        inst.write_binary_values("TRAC:DATA ", points, datatype="H")
        back = inst.query_binary_values("TRAC:DATA?", datatype="H")
        assert list(back) == points, "segment read back"
        assert inst.query("SYST:ERR?").startswith("0,"), "error queue"

        # A clear empties the output queue: the next read times out.
        inst.write("*IDN?")
        inst.clear()
        inst.timeout = 100
        expect_error(constants.StatusCode.error_timeout, inst.read)
        inst.timeout = 1500

        # Locks, the status byte and a trigger.
        with inst.lock_context():
            assert inst.query("*IDN?").startswith("KXI,")
        inst.lock_excl()
        inst.unlock()
        inst.write("*IDN?")
        assert inst.read_stb() & 0x10, "MAV while a reply waits"
        inst.read()
        inst.assert_trigger()

    expect_error(constants.StatusCode.error_resource_not_found, rm.open_resource,
                 "VXI0::9::INSTR")

    # A generator that answers later than the timeout.
    with rm.open_resource("VXI0::5::INSTR", resource_pyclass=message_based) as slow:
        slow.timeout = 150
        expect_error(constants.StatusCode.error_timeout, slow.query, "*IDN?")

    rm.close()
    print("PyVISA", pyvisa.__version__, "over", library, "ok")


if __name__ == "__main__":
    if sys.argv[2:] == ["--malformed"]:
        refused(sys.argv[1])
    else:
        main(sys.argv[1])
