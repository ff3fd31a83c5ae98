#!/usr/bin/python3
"""A Modbus device for the bridge's tests, built on Debian's python3-pymodbus, so
that the bridge is tried against a server nobody here wrote.

    modbus_peer.py --tcp PORT | --serial DEVICE | --rtu-tcp PORT
                   [--units 1,2] [--wrong-unit] [--garbage N]
                   [--tick ADDRESS] [--init "TABLE UNIT ADDRESS V...;..."]

Serves 1000 coils, discrete inputs, holding and input registers (addresses from 0)
to each unit of --units; other units never get an answer (a gateway whose unit is
gone). --wrong-unit answers every request as if it came from the next unit;
--garbage N answers only every N-th request properly and the others with bytes
that are no Modbus reply; --tick changes holding register ADDRESS of unit 1 every
100 ms (1000, 1001, ...), as a device's own value would; --init sets values
before it serves (as the command "set" below).

Prints "ready" once it serves, then one line "write UNIT FUNCTION ADDRESS V..."
for every write it takes. Reads commands from standard input, one per line:
    set TABLE UNIT ADDRESS V...    (TABLE: co, di, hr, ir)   answers "ok"
    get TABLE UNIT ADDRESS COUNT                              answers "values V..."
and ends when standard input closes.
"""
import argparse
import asyncio
import logging
import sys
import threading

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartAsyncSerialServer, StartAsyncTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class LoggingSlave(ModbusSlaveContext):
    """Reports every write a client makes; the test's own changes go past it."""

    def __init__(self, unit):
        super().__init__(zero_mode=True,
                         co=ModbusSequentialDataBlock(0, [0] * 1000),
                         di=ModbusSequentialDataBlock(0, [0] * 1000),
                         hr=ModbusSequentialDataBlock(0, [0] * 1000),
                         ir=ModbusSequentialDataBlock(0, [0] * 1000))
        self.unit = unit

    def setValues(self, fc_as_hex, address, values):
        super().setValues(fc_as_hex, address, values)
        if fc_as_hex in (5, 6, 15, 16):
            say("write %d %d %d %s" % (self.unit, fc_as_hex, address, " ".join(str(int(v)) for v in values)))

    def poke(self, table, address, values):
        block = self.store[{"co": "c", "di": "d", "hr": "h", "ir": "i"}[table]]
        for i, v in enumerate(values):
            block.values[address + i] = v

    def peek(self, table, address, count):
        block = self.store[{"co": "c", "di": "d", "hr": "h", "ir": "i"}[table]]
        return block.values[address:address + count]


def main():
    # The server's own log would report every connection the bridge drops on purpose.
    logging.disable(logging.CRITICAL)
    ap = argparse.ArgumentParser()
    where = ap.add_mutually_exclusive_group(required=True)
    where.add_argument("--tcp", type=int)
    where.add_argument("--serial")
    where.add_argument("--rtu-tcp", type=int)
    ap.add_argument("--units", default="1")
    ap.add_argument("--wrong-unit", action="store_true")
    ap.add_argument("--garbage", type=int, default=0)
    ap.add_argument("--tick", type=int, default=-1)
    ap.add_argument("--init", default="")
    args = ap.parse_args()

    slaves = {int(u): LoggingSlave(int(u)) for u in args.units.split(",") if u}
    context = ModbusServerContext(slaves=dict(slaves), single=False)
    for item in args.init.split(";"):
        p = item.split()
        if p:
            slaves[int(p[1])].poke(p[0], int(p[2]), [int(v) for v in p[3:]])
    counter = {"n": 0}

    def manipulate(response):
        counter["n"] += 1
        if args.garbage and counter["n"] % args.garbage != 0:
            return b"\x00\x01\x02garbage", True
        if args.wrong_unit:
            response.unit_id = (response.unit_id + 1) % 248
        return response, False

    kwargs = dict(context=context, ignore_missing_slaves=True, response_manipulator=manipulate)

    async def tick():
        n = 0
        while True:
            await asyncio.sleep(0.1)
            slaves[1].poke("hr", args.tick, [1000 + n % 1000])
            n += 1

    async def commands():
        loop = asyncio.get_running_loop()
        queue = asyncio.Queue()

        def reader():
            for line in sys.stdin:
                loop.call_soon_threadsafe(queue.put_nowait, line)
            loop.call_soon_threadsafe(queue.put_nowait, None)

        threading.Thread(target=reader, daemon=True).start()
        while True:
            line = await queue.get()
            if line is None:
                return
            p = line.split()
            if not p:
                continue
            if p[0] == "set":
                slaves[int(p[2])].poke(p[1], int(p[3]), [int(v) for v in p[4:]])
                say("ok")
            elif p[0] == "get":
                say("values " + " ".join(str(int(v)) for v in slaves[int(p[2])].peek(p[1], int(p[3]), int(p[4]))))

    async def run():
        if args.tcp is not None:
            server = StartAsyncTcpServer(address=("127.0.0.1", args.tcp), allow_reuse_address=True,
                                         framer=ModbusSocketFramer, defer_start=True, **kwargs)
        elif args.rtu_tcp is not None:
            server = StartAsyncTcpServer(address=("127.0.0.1", args.rtu_tcp), allow_reuse_address=True,
                                         framer=ModbusRtuFramer, defer_start=True, **kwargs)
        else:
            server = StartAsyncSerialServer(port=args.serial, framer=ModbusRtuFramer, baudrate=19200,
                                            defer_start=True, **kwargs)
        server = await server
        serving = asyncio.create_task(server.serve_forever())
        if args.serial is None:
            await server.serving
        else:
            await server.start()
        say("ready")
        if args.tick >= 0:
            asyncio.create_task(tick())
        await commands()
        serving.cancel()

    asyncio.run(run())


if __name__ == "__main__":
    main()
