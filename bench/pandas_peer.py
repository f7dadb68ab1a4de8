#!/usr/bin/env python3
"""The pandas peer of bench/engine_bench: the same load, filter, two-key sort, group by with
two aggregations and join with a 10k-row table, printing the same last line:
    load=S filter=S sort=S groupby=S join=S peak_mb=M
Run with Debian's interpreter, which has pandas: /usr/bin/python3 bench/pandas_peer.py FILE.csv
(create FILE.csv with: engine_bench --generate FILE.csv)."""
import resource
import sys
import time

import pandas as pd


def main():
    if len(sys.argv) < 2:
        print("usage: pandas_peer.py FILE.csv", file=sys.stderr)
        return 2
    t = time.perf_counter()
    df = pd.read_csv(sys.argv[1], parse_dates=["day"])
    load = time.perf_counter() - t
    print("rows=%d columns=%d" % df.shape)

    right = pd.DataFrame({
        "key": range(10000),
        "label": ["label_%d" % (i % 500) for i in range(10000)],
        "weight": [(i % 97) / 10.0 for i in range(10000)],
    })

    # Each result is dropped after use, as a worksheet keeps only its latest data.
    t = time.perf_counter()
    result = df[(df["price"] > 50) & (df["cat"] != "cat_3")]
    filt = time.perf_counter() - t
    filtered_rows = len(result)
    del result

    t = time.perf_counter()
    result = df.sort_values(["region", "price"], ascending=[True, False], kind="stable")
    sort = time.perf_counter() - t
    sorted_first_id = result.iloc[0, 0]
    del result

    t = time.perf_counter()
    result = df.groupby(["cat", "region"]).agg({"price": ["mean"], "qty": ["sum"]}).reset_index()
    groupby = time.perf_counter() - t
    groups = len(result)
    del result

    t = time.perf_counter()
    result = df.merge(right, on="key", how="left", suffixes=("", "_right"))
    join = time.perf_counter() - t
    joined_rows, joined_columns = result.shape
    del result

    print("frame_mb=%.0f filtered_rows=%d sorted_first_id=%s groups=%d joined_rows=%d joined_columns=%d"
          % (df.memory_usage(deep=True).sum() / 1048576.0, filtered_rows, sorted_first_id, groups, joined_rows,
             joined_columns))
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print("load=%.3f filter=%.3f sort=%.3f groupby=%.3f join=%.3f peak_mb=%.0f"
          % (load, filt, sort, groupby, join, peak_mb))
    return 0


if __name__ == "__main__":
    sys.exit(main())
