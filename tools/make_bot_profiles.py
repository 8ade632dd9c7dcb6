#!/usr/bin/env python3
"""Writes assets/data/bot_profiles.json: the 250 player-like profiles that bots seated in online rooms wear.

Every row is {"account": 32 lower-case hex digits, "name": a Turkish player name of at most 24 characters,
"skin": a built-in disc skin id}. The output depends on nothing but this file: every choice is taken from
SHA-256 of a fixed label, so running the tool again gives the same table byte for byte.

    python3 tools/make_bot_profiles.py            # writes the table
    python3 tools/make_bot_profiles.py --check    # fails when the committed table differs
"""

import hashlib
import json
import pathlib
import sys

ROWS = 250
MAX_NAME = 24
LABEL = "kovrat-bot-profiles-v1"

# The built-in disc skins of the cosmetic catalogue. The team colour is listed three times so that a good
# share of the bots look like ordinary players who never bought a skin.
SKINS = [
    "plain", "plain", "plain",
    "turkey", "germany", "brazil", "japan", "argentina", "france", "italy",
    "aurora", "nova", "carbon", "royal", "solar", "circuit", "glacier", "obsidian", "phoenix", "orbit",
    "lotus", "storm",
]

FIRST_NAMES = [
    "Ahmet", "Mehmet", "Mustafa", "Emre", "Burak", "Mert", "Can", "Kaan", "Efe", "Eren", "Arda", "Barış",
    "Onur", "Serkan", "Volkan", "Tolga", "Uğur", "Yusuf", "Ömer", "Hakan", "Kerem", "Berk", "Deniz", "Cem",
    "Oğuz", "Selim", "Tuna", "Alp", "Koray", "Furkan", "Batuhan", "Umut", "Emir", "Çağan", "Doruk", "Ozan",
    "Sinan", "Levent", "Halil", "İsmail", "Görkem", "Anıl", "Yiğit", "Taylan", "Sarp", "Egemen", "Rüzgar",
    "Ayşe", "Fatma", "Zeynep", "Elif", "Defne", "Ecrin", "Ebru", "Selin", "Melis", "İrem", "Buse", "Gizem",
    "Derya", "Esra", "Büşra", "Merve", "Nehir", "Asya", "Duru", "Ceren", "Pelin", "Yağmur", "Sude", "Naz",
    "Ezgi", "Damla", "Begüm", "Şevval", "Aslı", "Gamze", "Tuğçe", "Özge", "Cansu", "İpek", "Lale", "Nil",
]

# Words a player might choose for a nickname: animals, weather, football roles and a few plain nouns.
NOUNS = [
    "Kartal", "Aslan", "Kaplan", "Şahin", "Atmaca", "Kurt", "Pars", "Boğa", "Tilki", "Şimşek", "Fırtına",
    "Kasırga", "Yıldırım", "Rüzgar", "Yıldız", "Ay", "Güneş", "Kaya", "Demir", "Çelik", "Ateş", "Alev",
    "Golcü", "Kaleci", "Kaptan", "Forvet", "Libero", "Stoper", "Kanat", "Usta", "Reis", "Efendi", "Hoca",
    "Kral", "Sultan", "Paşa", "Gazi", "Korsan", "Ninja", "Roket", "Füze", "Topçu", "Akıncı", "Süvari",
    "Bülbül", "Kuzgun", "Yunus", "Panter", "Samuray", "Şövalye", "Çaylak", "Efsane", "Canavar", "Dev",
]

ADJECTIVES = [
    "Deli", "Çılgın", "Sessiz", "Hızlı", "Uçan", "Kara", "Ak", "Kızıl", "Mavi", "Yeşil", "Altın", "Gümüş",
    "Demir", "Yaman", "Cesur", "Kurnaz", "Azimli", "Sert", "Yalnız", "Gizli", "Büyük", "Küçük", "Genç",
    "Yorgun", "Şanslı", "Mutlu", "Tatlı", "Afacan", "Haylaz", "Dalgın", "Neşeli", "Asil", "Vahşi", "Yıkılmaz",
]

PLACES = [
    "İstanbul", "Ankara", "İzmir", "Bursa", "Trabzon", "Samsun", "Adana", "Mersin", "Antalya", "Konya",
    "Eskişehir", "Kayseri", "Rize", "Sivas", "Denizli", "Malatya", "Erzurum", "Kocaeli", "Sakarya", "Bodrum",
    "Kadıköy", "Beşiktaş", "Üsküdar", "Karşıyaka", "Bornova", "Çankaya", "Nilüfer", "Ataşehir",
]

# Years and small numbers that players like to tack on.
NUMBERS = [
    "7", "9", "10", "11", "17", "23", "34", "35", "06", "07", "16", "61", "01", "1903", "1905", "1907",
    "1923", "99", "88", "42", "2005", "2008", "2010", "2012", "123", "55", "41", "26", "3", "5",
]

ASCII_FOLD = str.maketrans({
    "ç": "c", "ğ": "g", "ı": "i", "ö": "o", "ş": "s", "ü": "u",
    "Ç": "C", "Ğ": "G", "İ": "I", "Ö": "O", "Ş": "S", "Ü": "U",
})


def turkish_lower(text):
    # Turkish casing: dotted and dotless i have their own lower-case forms.
    return text.replace("I", "ı").replace("İ", "i").lower()


class Picker:
    """Deterministic choices: each draw hashes the label, the row, the attempt and a running counter."""

    def __init__(self, row, attempt):
        self.prefix = f"{LABEL}:{row}:{attempt}"
        self.draw = 0

    def number(self, bound):
        self.draw += 1
        digest = hashlib.sha256(f"{self.prefix}:{self.draw}".encode("utf-8")).digest()
        return int.from_bytes(digest[:8], "big") % bound

    def pick(self, items):
        return items[self.number(len(items))]


def make_name(p):
    pattern = p.number(10)
    first, noun, adj = p.pick(FIRST_NAMES), p.pick(NOUNS), p.pick(ADJECTIVES)
    if pattern == 0:
        return first + p.pick(NUMBERS)
    if pattern == 1:
        return f"{first}_{p.pick(NUMBERS)}"
    if pattern == 2:
        return adj + noun
    if pattern == 3:
        return f"{adj}{noun}{p.pick(NUMBERS)}"
    if pattern == 4:
        return f"{noun} {first}"
    if pattern == 5:
        return f"{first} {p.pick(PLACES)}"
    if pattern == 6:
        return turkish_lower(first).translate(ASCII_FOLD) + "." + turkish_lower(noun).translate(ASCII_FOLD)
    if pattern == 7:
        return f"{p.pick(PLACES)}{noun}"
    if pattern == 8:
        return f"{first}{noun}"
    return turkish_lower(adj + noun) + p.pick(NUMBERS)


def make_rows():
    rows, names, accounts = [], set(), set()
    for row in range(ROWS):
        attempt = 0
        while True:
            p = Picker(row, attempt)
            name = make_name(p)
            account = hashlib.sha256(f"{LABEL}:account:{row}:{attempt}".encode("utf-8")).hexdigest()[:32]
            if len(name) <= MAX_NAME and name.casefold() not in names and account not in accounts:
                break
            attempt += 1
        names.add(name.casefold())
        accounts.add(account)
        rows.append({"account": account, "name": name, "skin": p.pick(SKINS)})
    return rows


def render(rows):
    lines = [json.dumps(r, ensure_ascii=False, separators=(", ", ": ")) for r in rows]
    return "[\n  " + ",\n  ".join(lines) + "\n]\n"


def main():
    target = pathlib.Path(__file__).resolve().parent.parent / "assets" / "data" / "bot_profiles.json"
    text = render(make_rows())
    if "--check" in sys.argv[1:]:
        current = target.read_text(encoding="utf-8") if target.exists() else ""
        if current != text:
            print(f"{target} is out of date; run tools/make_bot_profiles.py", file=sys.stderr)
            return 1
        return 0
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(text, encoding="utf-8")
    print(f"wrote {ROWS} profiles to {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
