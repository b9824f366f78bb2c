#!/usr/bin/env python3
"""A TCP relay on 127.0.0.1 that holds every block for half of RTT_MS in
each direction: a server RTT_MS away, for the site benchmarks.

    delay_proxy.py LISTEN_PORT TARGET_PORT RTT_MS

Each client connection gets its own connection to the target. Blocks keep
their order and leave when their time comes, so a long body streams at the
target's pace, only later."""
import asyncio
import sys


async def relay(reader, writer, delay):
    loop = asyncio.get_running_loop()
    blocks = asyncio.Queue()

    async def send():
        while True:
            due, data = await blocks.get()
            if data is None:
                writer.close()
                return
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()

    sender = asyncio.create_task(send())
    try:
        while data := await reader.read(262144):
            blocks.put_nowait((loop.time() + delay, data))
    except OSError:
        pass
    blocks.put_nowait((0.0, None))
    try:
        await sender
    except OSError:
        pass


async def main(listen, target, rtt):
    async def client(c_reader, c_writer):
        try:
            s_reader, s_writer = await asyncio.open_connection("127.0.0.1", target)
        except OSError:
            c_writer.close()
            return
        await asyncio.gather(relay(c_reader, s_writer, rtt / 2), relay(s_reader, c_writer, rtt / 2))

    server = await asyncio.start_server(client, "127.0.0.1", listen, backlog=512)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]) / 1000.0))
