"""Fills a service data file with ROWS favourites under random password keys,
as if that many had been filed before (the service must have made the file).

    prefill.py FILE ROWS
"""
import os
import sqlite3
import sys

path, rows = sys.argv[1], int(sys.argv[2])
db = sqlite3.connect(path)
start = db.execute("SELECT COALESCE(MAX(seq), 0) FROM favourites").fetchone()[0]
with db:
    db.executemany(
        "INSERT INTO favourites (check_key, title, address, category, filed_on, seq) VALUES (?, ?, ?, ?, ?, ?)",
        ((os.urandom(32).hex(), "old %d" % i, "http://old.example/%d" % i, "空", "2024-01-01", start + i + 1)
         for i in range(rows)))
db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
print("rows:", db.execute("SELECT COUNT(*) FROM favourites").fetchone()[0])
