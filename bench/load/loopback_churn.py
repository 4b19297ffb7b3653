#!/usr/bin/env python3
"""Keeps a machine's loopback busy the way a loaded test machine's is: each worker opens a
connection to its own listener on 127.0.0.1 and closes it again, as fast as it can, so the
ephemeral ports stay in use (TIME_WAIT) while tests run beside it. Bounded in time.

    loopback_churn.py [--workers N] [--seconds S]

Prints how many connections each worker made when the time is up."""
import argparse
import multiprocessing
import socket
import time


def churn(seconds, counter):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1024)
    listener.setblocking(False)
    address = listener.getsockname()
    end = time.monotonic() + seconds
    made = 0
    while time.monotonic() < end:
        client = socket.socket()
        try:
            client.connect(address)
            made += 1
        except OSError:
            time.sleep(0.01)  # ephemeral ports exhausted for a moment: let some TIME_WAIT expire
        finally:
            client.close()
        while True:
            try:
                accepted, _ = listener.accept()
                accepted.close()
            except (BlockingIOError, OSError):
                break
    with counter.get_lock():
        counter.value += made


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--seconds", type=float, default=3600)
    args = parser.parse_args()
    counter = multiprocessing.Value("q", 0)
    workers = [multiprocessing.Process(target=churn, args=(args.seconds, counter)) for _ in range(args.workers)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    print(f"loopback_churn: {counter.value} connections in {args.seconds:.0f} s")


if __name__ == "__main__":
    main()
