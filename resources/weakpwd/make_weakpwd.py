#!/usr/bin/env python3
"""Writes the weak-password list the password dialog refuses: one password a line, UTF-8.

The list is made here from patterns, not taken from anywhere: runs and sequences of digits and
letters, repeated groups, keyboard rows and walks, and common words with years and the usual
endings, each in lower case, capitalised and upper case. Only passwords of 8 to 32 characters
are written (shorter ones are refused by the length rule already).

Usage: make_weakpwd.py OUTPUT
"""
import sys

DIGITS = "0123456789"
LOWER = "abcdefghijklmnopqrstuvwxyz"
KEYBOARD_ROWS = ["1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm", "!@#$%^&*()"]
# Vertical walks down the keyboard's columns, left to right.
KEYBOARD_WALKS = ["1qaz", "2wsx", "3edc", "4rfv", "5tgb", "6yhn", "7ujm", "8ik,", "9ol.", "0p;/"]
WORDS = [
    "password", "passw0rd", "p@ssword", "admin", "administrator", "welcome", "letmein", "monkey",
    "dragon", "iloveyou", "sunshine", "princess", "football", "baseball", "basketball", "master",
    "shadow", "superman", "batman", "qwerty", "hello", "test", "tester", "user", "root", "love",
    "camera", "video", "monitor", "security", "secret", "default", "changeme", "system", "server",
    "login", "guest", "office", "company", "manager", "china", "beijing", "shanghai", "woaini",
    "abc", "abcd", "qwe", "asd", "zxc", "pass", "access", "trustno1", "michael", "jennifer",
]
YEARS = [str(y) for y in range(1950, 2041)]
ENDINGS = ["", "1", "12", "123", "1234", "12345", "123456", "!", "!!", "@", "#", "@123", "#123",
           "!@#", "123!", "1!", "000", "111", "666", "888", "520", "1314", "."]


def sequences():
    for alphabet in (DIGITS, LOWER, DIGITS[1:] + "0"):
        for start in range(len(alphabet)):
            for length in range(6, 33):
                run = alphabet[start:start + length]
                if len(run) == length:
                    yield run
                    yield run[::-1]
    for n in range(3, 11):
        for letters, digits in ((LOWER[:n], DIGITS[1:n + 1]), (LOWER[:n], DIGITS[:n])):
            yield letters + digits
            yield digits + letters
            yield "".join(a + b for a, b in zip(letters, digits))
            yield "".join(b + a for a, b in zip(letters, digits))


def repeats():
    for c in DIGITS + LOWER + "!@#$%^&*.":
        for n in range(6, 33):
            yield c * n
    for group_len in (2, 3, 4):
        for alphabet in (DIGITS, LOWER):
            for start in range(len(alphabet) - group_len + 1):
                group = alphabet[start:start + group_len]
                for times in range(2, 9):
                    yield group * times
    for a in DIGITS:
        for b in DIGITS:
            if a != b:
                for times in range(4, 9):
                    yield (a + b) * times


def keyboard():
    for row in KEYBOARD_ROWS:
        for length in range(4, len(row) + 1):
            part = row[:length]
            yield part
            for tail in ("123", "1234", "123456", "!@#", "12345678"):
                yield part + tail
                yield tail + part
    for count in range(2, len(KEYBOARD_WALKS) + 1):
        walk = "".join(KEYBOARD_WALKS[:count])
        yield walk
        yield walk.upper()
        yield KEYBOARD_WALKS[0].upper() + "".join(KEYBOARD_WALKS[1:count])
    # Pairs of rows typed together: "1q2w3e4r", "q1w2e3r4".
    for first, second in ((KEYBOARD_ROWS[0], KEYBOARD_ROWS[1]), (KEYBOARD_ROWS[1], KEYBOARD_ROWS[2])):
        for length in range(3, 11):
            yield "".join(a + b for a, b in zip(first[:length], second[:length]))
            yield "".join(b + a for a, b in zip(first[:length], second[:length]))


def words():
    for word in WORDS:
        for form in {word, word.capitalize(), word.upper()}:
            for year in YEARS:
                yield form + year
                yield form + "@" + year
                yield form + year[2:]
                yield year + form
            for ending in ENDINGS:
                yield form + ending


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    seen = set()
    lines = []
    for source in (sequences(), repeats(), keyboard(), words()):
        for candidate in source:
            if 8 <= len(candidate) <= 32 and candidate not in seen:
                seen.add(candidate)
                lines.append(candidate)
    with open(sys.argv[1], "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
