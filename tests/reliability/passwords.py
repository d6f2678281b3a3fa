"""The profile's password scrambling, for the tests: the clear password of a
stored text (so that a test can look for it where it must never appear) and
the stored text of a password under a key of the test's own."""

DEFAULT_KEY = bytes.fromhex("13071c05110e1902160b1d0410091a03150c1f06120f1801170a1e08140d1b11")
CHECK_ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"
BODY_ORDER = [7, 14, 2, 19, 11, 0, 16, 5, 9, 13, 3, 18, 1, 10, 6, 15, 12, 4, 17, 8]


def check_digit(body):
    return sum(c for c in body if c in CHECK_ALPHABET) % 10


def key_of_file(content):
    """The key of a key file's content, or None when its first line is no key."""
    line = content.split(b"\n", 1)[0]
    if line.endswith(b"\r"):
        line = line[:-1]
    try:
        key = bytes.fromhex(line.decode("ascii")) if len(line) == 64 else None
    except (UnicodeDecodeError, ValueError):
        return None
    if key is None or any(b < 1 or b > 31 for b in key):
        return None
    return key


def unscramble(text, key=DEFAULT_KEY):
    """The clear password of a stored text (bytes), or None when it is no valid text."""
    if len(text) != 24:
        return None
    header = bytes(text[i] ^ key[i] for i in range(4))
    if not header.isdigit():
        return None
    offset = header[1] - 48
    length = (header[2] - 48) * 10 + header[3] - 48
    body = bytes(text[4 + i] ^ key[offset + i] for i in range(20))
    plain = bytes(body[BODY_ORDER[i]] for i in range(20))
    if check_digit(plain) != header[0] - 48:
        return None
    return plain[:min(length, 20)].split(b"\0", 1)[0]


def scramble(password, key=DEFAULT_KEY, offset=0, filling_char=b"x"):
    """The stored text of `password` (bytes, at most 20) at key offset `offset`."""
    plain = password + filling_char * (20 - len(password))
    header = b"%d%d%02d" % (check_digit(plain), offset, len(password))
    text = bytearray(24)
    for i in range(4):
        text[i] = header[i] ^ key[i]
    for p in range(20):
        b = BODY_ORDER[p]
        text[4 + b] = plain[p] ^ key[offset + b]
    return bytes(text)


def printable_scramble(password, key=DEFAULT_KEY):
    """A stored text of `password` without control bytes or a final blank."""
    for filling in CHECK_ALPHABET:
        for offset in range(10):
            text = scramble(password, key, offset, bytes([filling]))
            if all(0x20 <= b < 0x7F for b in text) and not text.endswith(b" "):
                return text
    raise ValueError("no printable text for %r" % password)
