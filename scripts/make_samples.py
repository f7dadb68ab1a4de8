#!/usr/bin/env python3
"""Writes the sample data of the supporting files: CSV, TSV, JSON, a spreadsheet and a SQLite
database, a few thousand rows each, with mixed types and some missing values.

The data is made up here, from a fixed seed, so the files are the same on every run.
Run from the repository root: python3 scripts/make_samples.py
"""
import csv
import json
import os
import random
import sqlite3
import zipfile
from xml.sax.saxutils import escape
from datetime import date, timedelta

OUT = os.path.join("vantrel", "launcher", "supporting_files", "samples", "data")
rng = random.Random(20240611)

CITIES = ["Maplewood", "Springfield", "Riverton", "Lakeside", "Fairview", "Hillcrest"]
SEGMENTS = ["Consumer", "Corporate", "Home Office"]
PRODUCTS = [("Desk lamp", 24.5), ("Notebook", 3.2), ("Headphones", 59.0), ("Backpack", 42.0),
            ("Water bottle", 12.75), ("Monitor", 189.0), ("Keyboard", 35.9), ("Mouse", 18.4)]
SENSORS = ["boiler", "pump-a", "pump-b", "fan", "chiller"]


def maybe(value, missing_rate=0.06):
    return None if rng.random() < missing_rate else value


def customers(count=2500):
    start = date(2019, 1, 1)
    rows = []
    for i in range(1, count + 1):
        rows.append({
            "customer_id": i,
            "name": f"Customer {i:04d}",
            "city": maybe(rng.choice(CITIES)),
            "segment": rng.choice(SEGMENTS),
            "signup_date": (start + timedelta(days=rng.randrange(0, 1800))).isoformat(),
            "age": maybe(rng.randrange(18, 80)),
            "lifetime_value": maybe(round(rng.uniform(20, 5000), 2)),
            "is_active": rng.random() < 0.8,
        })
    return rows


def orders(customer_rows, count=4000):
    start = date(2023, 1, 1)
    rows = []
    for i in range(1, count + 1):
        product, price = rng.choice(PRODUCTS)
        rows.append({
            "order_id": 10000 + i,
            "customer_id": rng.choice(customer_rows)["customer_id"],
            "order_date": (start + timedelta(days=rng.randrange(0, 365))).isoformat(),
            "product": product,
            "quantity": rng.randrange(1, 10),
            "unit_price": price,
            "discount": maybe(round(rng.choice([0, 0.05, 0.1, 0.15]), 2), 0.2),
            "rating": maybe(rng.randrange(1, 6), 0.15),
        })
    return rows


def readings(count=2000):
    rows = []
    minute = 0
    for i in range(count):
        minute += rng.randrange(1, 6)
        rows.append({
            "reading_id": i + 1,
            "sensor": rng.choice(SENSORS),
            "taken_at": f"2024-03-{1 + minute // 1440:02d} {minute % 1440 // 60:02d}:{minute % 60:02d}:00",
            "temperature_c": maybe(round(rng.gauss(21, 4), 2)),
            "humidity_pct": maybe(round(rng.uniform(20, 90), 1)),
            "alarm": rng.random() < 0.03,
            "note": maybe(rng.choice(["ok", "check filter", "recalibrated", "door open"]), 0.7),
        })
    return rows


def write_delimited(path, rows, delimiter):
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0].keys()), delimiter=delimiter, lineterminator="\n")
        writer.writeheader()
        for row in rows:
            writer.writerow({k: ("" if v is None else v) for k, v in row.items()})


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def cell(ref, value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return f'<c r="{ref}" t="b"><v>{int(value)}</v></c>'
    if isinstance(value, (int, float)):
        return f'<c r="{ref}"><v>{value}</v></c>'
    return f'<c r="{ref}" t="inlineStr"><is><t>{escape(str(value))}</t></is></c>'


def write_xlsx(path, rows):
    """One worksheet, header first, strings inline: the smallest workbook spreadsheet programs read."""
    names = list(rows[0].keys())
    lines = ['<row r="1">' + "".join(cell(f"{column_name(c)}1", n) for c, n in enumerate(names)) + "</row>"]
    for r, row in enumerate(rows, start=2):
        lines.append(f'<row r="{r}">' + "".join(cell(f"{column_name(c)}{r}", row[n]) for c, n in enumerate(names)) + "</row>")
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
             + "".join(lines) + "</sheetData></worksheet>")
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="sales" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": sheet,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


def write_sqlite(path, customer_rows, order_rows):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE customers (customer_id INTEGER PRIMARY KEY, name TEXT, city TEXT, segment TEXT, "
               "signup_date TEXT, age INTEGER, lifetime_value REAL, is_active INTEGER)")
    db.execute("CREATE TABLE orders (order_id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers, "
               "order_date TEXT, product TEXT, quantity INTEGER, unit_price REAL, discount REAL, rating INTEGER)")
    db.executemany("INSERT INTO customers VALUES (?,?,?,?,?,?,?,?)", [tuple(r.values()) for r in customer_rows])
    db.executemany("INSERT INTO orders VALUES (?,?,?,?,?,?,?,?)", [tuple(r.values()) for r in order_rows])
    db.commit()
    db.execute("VACUUM")
    db.close()


def main():
    os.makedirs(OUT, exist_ok=True)
    customer_rows = customers()
    order_rows = orders(customer_rows)
    write_delimited(os.path.join(OUT, "customer_orders.csv"), order_rows, ",")
    write_delimited(os.path.join(OUT, "customers.tsv"), customer_rows, "\t")
    with open(os.path.join(OUT, "sensor_readings.json"), "w", encoding="utf-8") as f:
        f.write("[\n" + ",\n".join(json.dumps(r) for r in readings()) + "\n]\n")
    write_xlsx(os.path.join(OUT, "product_sales.xlsx"), order_rows[:2000])
    write_sqlite(os.path.join(OUT, "retail.sqlite"), customer_rows, order_rows)


if __name__ == "__main__":
    main()
