"""Deterministic, seeded generators of benchmark input files, cached in bench/data/.

Every generator yields byte chunks for a seed; `Input.ensure` writes the first `size` units to a
file whose name holds the generator, the size, the seed and GENERATOR_VERSION, so a file once
made is reused by every later run and every case that asks for the same input. Change
GENERATOR_VERSION whenever a generator's output changes.
"""

import itertools
import os
import random
from dataclasses import dataclass
from pathlib import Path

GENERATOR_VERSION = 1
DATA_DIR = Path(__file__).resolve().parent.parent / "data"
MIB = 1 << 20
KIB = 1 << 10
CRLF = "\r\n"

# The most frequent English words in rank order; the long tail is made of pronounceable
# invented words, so that word lists have a realistic number of distinct entries.
_COMMON = """the of and to a in is that it was for on are as with his they at be this from
have or by one had not but what all were when we there can an your which their said if do will
each about how up out them then she many some so these would other into has more her two like
him see time could no make than first been its who now people my made over did down only way
find use may water long little very after words called just where most know get through back
much go good new write our me man too any day same right look think also around another came
come work three word must because does part even place well such here take why things help put
years different away again off went old number great tell men say small every found still
between name should home big give air line set own under read last never us left end along
while might next sound below saw something thought both few those always looked show large
often together asked house don't world going want school important until form food keep
children feet land side without boy once animals life enough took sometimes four head above
kind began almost live page got earth need far hand high year mother light parts country father
let night following picture being study second eyes soon times story boys since white days
ever paper hard near sentence better best across during today others however sure means knew
try told young miles sun ways thing whole hear example heard several change answer room sea
against top turned learn point city play toward five using himself usually""".split()

_ONSETS = "b c d f g h j k l m n p r s t v w y z br ch cl cr dr fl fr gl gr pl pr sc sh sl sp st th tr wh".split()
_VOWELS = "a e i o u a e i o ea ee ou ai oa ie".split()
_CODAS = ["", "", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ng", "rt", "ck", "ll", "sh"]
_SUFFIXES = ["", "", "", "", "ing", "ed", "er", "ly", "tion", "ment", "ness", "able", "ous", "ity"]
# Code-page 437 letters that a European name or loan word may carry (é ü ä ö è à ç).
_ACCENTED = {"e": "\x82", "u": "\x81", "a": "\x84", "o": "\x94", "i": "\x8a", "c": "\x87"}

_VOCABULARY_SIZE = 40000
_vocabulary_cache = None


def vocabulary():
    """The words of the text generators in rank order, with Zipf cumulative weights."""
    global _vocabulary_cache
    if _vocabulary_cache is None:
        words = _make_vocabulary(random.Random(20240611))
        weights = [(rank + 2.7) ** -1.07 for rank in range(len(words))]
        _vocabulary_cache = (words, list(itertools.accumulate(weights)))
    return _vocabulary_cache


def _make_vocabulary(rng):
    seen = set(_COMMON)
    invented = []
    while len(seen) < _VOCABULARY_SIZE:
        syllables = rng.choices([1, 2, 3, 4, 5], weights=[35, 40, 18, 5, 2])[0]
        word = "".join(
            rng.choice(_ONSETS) + rng.choice(_VOWELS) + rng.choice(_CODAS) for _ in range(syllables)
        ) + rng.choice(_SUFFIXES)
        if word in seen:
            continue
        seen.add(word)
        roll = rng.random()
        if roll < 0.05:
            word = word.capitalize()
        elif roll < 0.06:
            word = _accent(rng, word)
        # Short words are the frequent ones, as in real text.
        invented.append((len(word) + rng.random() * 6, word))
    invented.sort()
    return _COMMON + [word for _, word in invented]


def _accent(rng, word):
    places = [i for i, c in enumerate(word) if c in _ACCENTED]
    if not places:
        return word
    i = rng.choice(places)
    return word[:i] + _ACCENTED[word[i]] + word[i + 1 :]


class _WordStream:
    """Zipf-distributed words, drawn in large batches for speed."""

    def __init__(self, rng):
        self.rng = rng
        self.words, self.cum = vocabulary()
        self.batch = []

    def take(self, count):
        if count == 0:
            return []
        while len(self.batch) < count:
            self.batch.extend(self.rng.choices(self.words, cum_weights=self.cum, k=65536))
        taken = self.batch[-count:]
        del self.batch[-count:]
        return taken


def _sentence(rng, words, count):
    tokens = words.take(count)
    tokens[0] = tokens[0][:1].upper() + tokens[0][1:]
    for i in range(len(tokens) - 1):
        if rng.random() < 0.07:
            tokens[i] += ","
    roll = rng.random()
    tokens[-1] += "." if roll < 0.85 else "?" if roll < 0.93 else "!" if roll < 0.97 else ":"
    return tokens


def _fill_lines(rng, tokens, width, first):
    """Greedy line filling; a long word at a line end is sometimes hyphenated."""
    lines = []
    line = first
    for token in tokens:
        if not line or line == "\t":
            line += token
        elif len(line) + 1 + len(token) <= width:
            line += ("\t" if rng.random() < 0.002 else " ") + token
        else:
            room = width - len(line) - 2
            if len(token) >= 8 and room >= 3 and rng.random() < 0.3:
                cut = rng.randint(3, min(room, len(token) - 3))
                lines.append(line + " " + token[:cut] + "-")
                line = token[cut:]
            else:
                lines.append(line)
                line = token
    lines.append(line)
    return lines


def _text_chunks(seed):
    """English-like text: paragraphs of wrapped sentences, empty lines between, CR LF ends."""
    rng = random.Random(seed)
    words = _WordStream(rng)
    while True:
        width = rng.randint(60, 78)
        out = []
        for _ in range(64):
            if rng.random() < 0.05:
                title = [w.capitalize() for w in words.take(rng.randint(2, 6))]
                out.append(" ".join(title) + CRLF + CRLF)
                continue
            tokens = []
            for _ in range(rng.randint(1, 9)):
                tokens.extend(_sentence(rng, words, rng.randint(4, 24)))
            first = "\t" if rng.random() < 0.1 else ""
            out.append(CRLF.join(_fill_lines(rng, tokens, width, first)) + CRLF + CRLF)
        yield "".join(out).encode("latin-1")


def _binary_chunks(seed):
    """Binary data in 4 KiB blocks: random bytes, zeros, text, integer tables, fill patterns."""
    rng = random.Random(seed)
    sample = next(_text_chunks(seed))
    block = 4096
    while True:
        out = []
        for _ in range(256):
            kind = rng.random()
            if kind < 0.45:
                out.append(rng.randbytes(block))
            elif kind < 0.55:
                out.append(bytes(block))
            elif kind < 0.75:
                start = rng.randrange(len(sample) - block)
                out.append(sample[start : start + block])
            elif kind < 0.90:
                base, step = rng.randrange(1 << 20), rng.randrange(1, 300)
                out.append(
                    b"".join((base + i * step).to_bytes(4, "little") for i in range(block // 4))
                )
            else:
                out.append(bytes([rng.randrange(256)]) * block)
        yield b"".join(out)


_CITIES = ["Zurich", "Basel", "Bern", "Geneva", "Lugano", "Chur", "St. Gallen", "Sion", "Biel"]


def _record_chunks(seed):
    """Comma-delimited records, one per CR LF line; text fields in double quotes."""
    rng = random.Random(seed)
    words = _WordStream(rng)
    names = vocabulary()[0][1000:]
    number = 0
    while True:
        out = []
        for _ in range(4096):
            number += 1
            last, first = rng.choice(names).capitalize(), rng.choice(names).capitalize()
            name = f'"{last}, {first}"' if rng.random() < 0.7 else f'"{last}"'
            city = rng.choice(_CITIES) if rng.random() < 0.5 else rng.choice(names).capitalize()
            date = f"{rng.randint(1950, 2024)}-{rng.randint(1, 12):02}-{rng.randint(1, 28):02}"
            amount = f"{rng.uniform(-500, 20000):.2f}"
            code = "" if rng.random() < 0.1 else f"{rng.choice('ABCDEFGHK')}{rng.randint(0, 999)}"
            note = " ".join(words.take(rng.randint(0, 8)))
            out.append(f'{number},{name},"{city}",{date},{amount},{code},"{note}"{CRLF}')
        yield "".join(out).encode("latin-1")


def _sort_line(rng, words):
    kind = rng.random()
    if kind < 0.45:
        line = words.take(1)[0]
    elif kind < 0.7:
        letters = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(3))
        line = f"{letters}-{rng.randint(0, 99999):05} " + " ".join(words.take(rng.randint(0, 5)))
    elif kind < 0.95:
        line = " ".join(words.take(rng.randint(2, 10)))
    else:
        line = f"{rng.randint(0, 10**6):>8}"
    case = rng.random()
    if case < 0.2:
        return line.upper()
    if case < 0.5:
        return line.capitalize()
    return line


def _sort_chunks(seed):
    """Lines to sort: words, keys, phrases and numbers in mixed case, with many duplicates."""
    rng = random.Random(seed)
    words = _WordStream(rng)
    recent = [_sort_line(rng, words) for _ in range(1024)]
    while True:
        out = []
        for _ in range(8192):
            roll = rng.random()
            if roll < 0.25:
                line = rng.choice(recent)
            elif roll < 0.3:
                line = rng.choice(recent).swapcase()
            else:
                line = _sort_line(rng, words)
                recent[rng.randrange(len(recent))] = line
            out.append(line + CRLF)
        yield "".join(out).encode("latin-1")


def _search_list_entries(seed):
    """Search-list lines: search text in positions 1-40 padded with blanks, replacement from 41."""
    rng = random.Random(seed)
    words, _ = vocabulary()
    yield f"REM search list generated with seed {seed}{CRLF}".encode("latin-1")
    frequent = list(range(1000))
    rare = list(range(1000, len(words)))
    rng.shuffle(frequent)
    rng.shuffle(rare)
    # Frequent and rare words alternate, so that even a short list finds hits in the text.
    pool = [r for pair in zip(frequent, rare) for r in pair] + rare[len(frequent) :]
    for count in itertools.count():
        search = words[pool[count % len(pool)]]
        if count >= len(pool):
            search += " " + words[rng.randrange(len(words))]
        replacement = rng.choice(words).upper()
        yield f"{search[:40]:<40}{replacement}{CRLF}".encode("latin-1")


@dataclass(frozen=True)
class Generator:
    name: str
    extension: str
    unit: str  # "bytes": the size is a byte count; "entries": a count of list entries
    chunks: object
    whole_lines: bool = True


GENERATORS = {
    g.name: g
    for g in [
        Generator("text", "txt", "bytes", _text_chunks),
        Generator("binary", "bin", "bytes", _binary_chunks, whole_lines=False),
        Generator("records", "csv", "bytes", _record_chunks),
        Generator("sortlines", "txt", "bytes", _sort_chunks),
        Generator("searchlist", "lst", "entries", _search_list_entries),
    ]
}


@dataclass(frozen=True)
class Input:
    """One input file of a case: a generator, a size in its unit, a seed."""

    generator: str
    size: int
    seed: int = 1
    scaled: bool = True  # False keeps the size when --scale is given

    def actual_size(self, scale):
        return max(1, round(self.size * scale)) if self.scaled else self.size

    def path(self, scale):
        g = GENERATORS[self.generator]
        size = self.actual_size(scale)
        return DATA_DIR / f"{g.name}-{size}-s{self.seed}-v{GENERATOR_VERSION}.{g.extension}"

    def describe(self, scale):
        size = self.actual_size(scale)
        if GENERATORS[self.generator].unit == "entries":
            return f"{self.generator} {size} entries"
        return f"{self.generator} {format_bytes(size)}"

    def ensure(self, scale):
        """The cached file, generated first when it is missing."""
        path = self.path(scale)
        if not path.exists():
            DATA_DIR.mkdir(parents=True, exist_ok=True)
            temporary = path.with_name(f".{path.name}.{os.getpid()}")
            g = GENERATORS[self.generator]
            with open(temporary, "wb") as out:
                _write_first(out, g, g.chunks(self.seed), self.actual_size(scale))
            os.replace(temporary, path)
        return path


def _write_first(out, generator, chunks, size):
    if generator.unit == "entries":
        out.write(b"".join(itertools.islice(chunks, size + 1)))
        return
    left = size
    for chunk in chunks:
        if len(chunk) < left:
            out.write(chunk)
            left -= len(chunk)
            continue
        chunk = chunk[:left]
        if generator.whole_lines and b"\r\n" in chunk:
            chunk = chunk[: chunk.rindex(b"\r\n") + 2]
        out.write(chunk)
        return


def format_bytes(size):
    # A size just below a unit (a text a few bytes short of 1 MiB) is shown in that unit, so
    # that three digits never need an exponent.
    for unit, factor in (("GiB", 1 << 30), ("MiB", MIB), ("KiB", KIB)):
        if size >= 0.95 * factor:
            return f"{size / factor:.3g} {unit}"
    return f"{size} B"


def _byte_size(mib, kib, size):
    return round(mib * MIB + kib * KIB + size)


def text(mib=0, kib=0, size=0, seed=1, scaled=True):
    """English-like text with CR LF lines."""
    return Input("text", _byte_size(mib, kib, size), seed, scaled)


def binary(mib=0, kib=0, size=0, seed=1, scaled=True):
    """Binary data of exactly the given size."""
    return Input("binary", _byte_size(mib, kib, size), seed, scaled)


def records(mib=0, kib=0, size=0, seed=1, scaled=True):
    """Comma-delimited records, one per CR LF line."""
    return Input("records", _byte_size(mib, kib, size), seed, scaled)


def sort_lines(mib=0, kib=0, size=0, seed=1, scaled=True):
    """Lines to sort, mixed case, with duplicates."""
    return Input("sortlines", _byte_size(mib, kib, size), seed, scaled)


def search_list(entries, seed=1, scaled=False):
    """A search list of the given number of entries (after one REM line); not scaled by default."""
    return Input("searchlist", entries, seed, scaled)
