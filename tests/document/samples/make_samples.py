#!/usr/bin/env python3
"""Writes the stored sample notebooks of the format tests, from the format's description alone.

The protected form is built here with Python's own Base64 and a scrambler written from the format's
rules, not with the program's code, so the samples pin the four constants and the layout: a change in
either makes the program read these files differently. Run it only to add a sample; the committed
files are the reference and are never regenerated to make a failing test pass.
"""
import base64
import pathlib

SCRAMBLER_PERIOD = 233
SCRAMBLER_ADDEND = 17
CHECK_MODULUS = 97
CHECK_ADDEND = 41

HERE = pathlib.Path(__file__).resolve().parent


def scramble(data: bytes) -> bytes:
    return bytes(b ^ (i % SCRAMBLER_PERIOD + SCRAMBLER_ADDEND) for i, b in enumerate(data))


def utf16_units(text: str) -> list:
    raw = text.encode("utf-16-le")
    return [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]


def check_block(password: str) -> bytes:
    units = utf16_units(password)
    joined = list(reversed(units)) + units
    as_bytes = bytes(u if u < 256 else 63 for u in joined)
    text = base64.b64encode(as_bytes)
    out = bytearray()
    for i, c in enumerate(text, start=1):
        unit = c ^ ((i + c) % CHECK_MODULUS + CHECK_ADDEND)
        out += bytes([unit & 0xFF, unit >> 8])
    return bytes(out)


def protect(plain: bytes, password: str) -> bytes:
    return scramble(base64.b64encode(check_block(password) + plain))


def notebook_xml(encoding: str) -> str:
    # Attribute values and texts hold no character the writer escapes, so these bytes are exactly what
    # the program writes back.
    return (
        f'<?xml version="1.0" encoding="{encoding}"?>'
        '<Root Name="Zeszyt próbny">Notatki: zażółć gęślą jaźń'
        '<Dir Name="Łódź">Konta w mieście'
        '<Key Name="Bank Śląski">'
        '<Row Name="Nazwa" Height="30">Bank Śląski</Row>'
        '<Row Name="Login / hasło" Height="45">żaneta / Źdźbło123</Row>'
        '<Row Name="Opis" Height="30">konto oszczędnościowe</Row>'
        '</Key>'
        '<Dir Name="Pusty"/>'
        '</Dir>'
        '<Key Name="Poczta"><Row Name="Adres">ćma@przykład.pl</Row></Key>'
        '</Root>'
    )


def main() -> None:
    cp1250 = notebook_xml("windows-1250").encode("cp1250")
    utf16 = b"\xff\xfe" + notebook_xml("utf-16").encode("utf-16-le")
    samples = {
        "plain-windows-1250.vlm": cp1250,
        "protected-utf16.vlm": protect(utf16, "Zażółć gęślą jaźń"),
        "protected-windows-1250.vlm": protect(cp1250, "Łódź-hasło"),
    }
    for name, data in samples.items():
        (HERE / name).write_bytes(data)


if __name__ == "__main__":
    main()
