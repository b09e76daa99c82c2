"""PyVISA-py's VXI-11 client (Debian's python3-pyvisa-py) against the
project's VXI-11 test server on loopback: identity, a 4 MiB block both
ways, clear and timeout.  The client always asks the port mapper on port
111, so the server answers there too; without the rights to that port the
test is skipped (exit 77) saying why.

    pyvisa_py_client.py <path of vxi11_test_server>
"""
import subprocess
import sys

import pyvisa
from pyvisa import constants, errors

ADDRESS = "127.0.0.1"


def main(server_program):
    server = subprocess.Popen(
        # This client marks END on a write of more than 1024 bytes only when
        # the server takes at most 1024 a call: offer that, as small
        # instruments do.
        [server_program, "--address", ADDRESS, "--model", "7400", "--max-recv-size", "1024",
         "--port-mapper"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        if not line.startswith("port "):
            server.wait(timeout=5)
            why = server.stderr.read().strip()
            print(why)
            # Not root: say so and skip; anything else is a failure.
            return 77 if "needs root" in why else 1
        run_client()
        return 0
    finally:
        if server.poll() is None:
            server.stdin.close()
            server.wait(timeout=10)


def run_client():
    rm = pyvisa.ResourceManager("@py")
    with rm.open_resource(f"TCPIP::{ADDRESS}::inst0::INSTR", open_timeout=2000) as inst:
        inst.timeout = 5000
        inst.read_termination = "\n"
        inst.write_termination = "\n"
        assert inst.query("*IDN?").startswith("KXI,7400,"), "identity"

        points = [(i * 7) % 65536 for i in range(2 * 1024 * 1024)]  # 4 MiB
        inst.write("TRAC:DEF 1,%d" % len(points))
        inst.write("TRAC:SEL 1")
        inst.write_binary_values("TRAC:DATA ", points, datatype="H")
        back = inst.query_binary_values("TRAC:DATA?", datatype="H")
        assert list(back) == points, "4 MiB block read back"
        assert inst.query("SYST:ERR?").startswith("0,"), "error queue"

        inst.write("*IDN?")
        inst.clear()
        inst.timeout = 200
        try:
            inst.read()
        except errors.VisaIOError as error:
            assert error.error_code == constants.StatusCode.error_timeout, error
        else:
            raise AssertionError("a read after a clear did not time out")
    rm.close()
    print("PyVISA-py", "VXI-11 client against the test server ok")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
