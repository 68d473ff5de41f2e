#!/usr/bin/env python3
"""A stand-in account server for the real-window tests: TLS on
127.0.0.1:PORT with the development certificate and key, one request frame
read per connection, and one reply frame with the text that REPLY_FILE holds
at that moment (read anew for every request; the flag is always "refused", so
the form shows it in pink).

  reply_server.py PORT CERT_DER KEY_PEM REPLY_FILE [REQUEST_FILE]

With REQUEST_FILE, each request record read is appended to it as one line
of hex digits. Prints "listening" once it accepts connections."""

import os
import socket
import ssl
import struct
import sys
import tempfile


def read_exactly(stream, count):
    data = b""
    while len(data) < count:
        chunk = stream.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the client closed early")
        data += chunk
    return data


def reply_record(message):
    text = message.encode("utf-8")
    return b"\x00" + struct.pack("<Q", len(text)) + text


def main():
    port, cert_der, key_pem, reply_file = sys.argv[1:5]
    request_file = sys.argv[5] if len(sys.argv) > 5 else None
    with open(cert_der, "rb") as f:
        cert_pem = ssl.DER_cert_to_PEM_cert(f.read())
    with tempfile.NamedTemporaryFile("w", suffix=".pem", delete=False) as f:
        f.write(cert_pem)
        cert_file = f.name
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_file, key_pem)
    os.unlink(cert_file)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(port)))
    listener.listen(8)
    print("listening", flush=True)
    while True:
        connection, _ = listener.accept()
        connection.settimeout(10)
        try:
            with context.wrap_socket(connection, server_side=True) as tls:
                length = struct.unpack(">I", read_exactly(tls, 4))[0]
                request = read_exactly(tls, length)
                if request_file:
                    with open(request_file, "a", encoding="ascii") as f:
                        f.write(request.hex() + "\n")
                with open(reply_file, encoding="utf-8") as f:
                    record = reply_record(f.read())
                tls.sendall(struct.pack(">I", len(record)) + record)
                print("replied", flush=True)
        except (OSError, ssl.SSLError, ConnectionError) as error:
            print(f"connection failed: {error}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
