"""A stand-in for the maker's plug-ins on the hub's socket, written apart
from the application's own client: plays Snipwell (settings and meters) or
Dovetone (answers one "load").

    python3 hub_peer.py <hub folder> snipwell|dovetone [hold fifo]

Prints "ready" once the hub accepted it, then one line per outcome.
"""

import hashlib
import hmac
import json
import os
import socket
import sys


class Peer:
    def __init__(self, folder, product):
        with open(os.path.join(folder, "hub.token"), encoding="utf-8") as file:
            token = file.read().strip()
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(os.path.join(folder, "hub.sock"))
        self.buffer = b""
        hello = self.read()
        proof = hmac.new(token.encode(), hello["nonce"].encode(), hashlib.sha256).hexdigest()
        self.send({"proof": proof, "product": product, "version": "1.0", "instance": product.lower() + "-1",
                   "host": "Stub DAW"})
        answer = self.read()
        if answer.get("ok") is not True:
            raise SystemExit("refused: %r" % answer)
        self.next_id = 1

    def send(self, message):
        self.sock.sendall(json.dumps(message, separators=(",", ":")).encode() + b"\n")

    def read(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("the hub closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def request(self, op, **fields):
        fields.update(op=op, id=self.next_id)
        self.next_id += 1
        self.send(fields)
        while True:
            message = self.read()
            if "event" in message:
                continue
            if message.get("id") != fields["id"]:
                raise SystemExit("reply to another request: %r" % message)
            return message


def say(text):
    print(text, flush=True)


def main():
    folder, role = sys.argv[1], sys.argv[2]
    if role == "snipwell":
        peer = Peer(folder, "Snipwell")
        say("ready")
        say(json.dumps(peer.request("state", params={"drive": 2.5, "label": "x"}, track="Lead Vox")))
        say(json.dumps(peer.request("meters", cut=1.5, blame=[["Lead Vox", 0.75]])))
        say(json.dumps(peer.request("offerAnswer", answer="Applied")))
        # Stay connected until the test has looked at the hub's client list.
        if len(sys.argv) > 3:
            with open(sys.argv[3]) as hold:
                hold.read()
    else:
        peer = Peer(folder, "Dovetone")
        say("ready")
        event = peer.read()
        if event.get("event") != "load":
            raise SystemExit("expected a load: %r" % event)
        reply = peer.request("loaded", request=event["request"], path=event["path"], ok=True, frames=96000,
                             rate=48000)
        say("loaded %s %s" % (event["path"], json.dumps(reply["result"])))


if __name__ == "__main__":
    main()
