#!/usr/bin/env python3
"""Writes seed inputs for the fuzz targets from the conformance data, one file per input.

Usage: tools/fuzz_seeds.py TESTDATA_DIR OUT_DIR
OUT_DIR/<target>/ receives the seeds of each target; the data itself stays where it is.
"""
import hashlib
import json
import os
import sys


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def url_inputs(testdata):
    """Addresses from the URL tests: inputs, bases and expected serialisations."""
    out = []
    for entry in load(os.path.join(testdata, "wpt/url/resources/urltestdata.json")) or []:
        if isinstance(entry, dict):
            for key in ("input", "base", "href"):
                if isinstance(entry.get(key), str):
                    out.append(entry[key])
    for entry in load(os.path.join(testdata, "wpt/url/resources/toascii.json")) or []:
        if isinstance(entry, dict) and isinstance(entry.get("input"), str):
            out.append("https://" + entry["input"] + "/")
    return out


def pattern_inputs(testdata):
    """Constructor strings of the URL pattern tests, each with an address it is tried on."""
    out = []
    for entry in load(os.path.join(testdata, "wpt/urlpattern/resources/urlpatterntestdata.json")) or []:
        if not isinstance(entry, dict):
            continue
        patterns = [p for p in entry.get("pattern", []) if isinstance(p, str)]
        inputs = [i for i in entry.get("inputs", []) if isinstance(i, str)] or [""]
        for pattern in patterns[:1]:
            for subject in inputs[:1]:
                out.append(pattern + "\n" + subject)
    return out


def json_texts(testdata):
    folder = os.path.join(testdata, "JSONTestSuite/test_parsing")
    out = []
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                out.append(f.read())
    return out


def write(out_dir, target, items):
    folder = os.path.join(out_dir, target)
    os.makedirs(folder, exist_ok=True)
    for item in items:
        data = item.encode("utf-8", "surrogatepass") if isinstance(item, str) else item
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return len(items)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    testdata, out_dir = sys.argv[1], sys.argv[2]
    urls = url_inputs(testdata)
    texts = json_texts(testdata)
    counts = {
        "url_fuzz": write(out_dir, "url_fuzz", urls),
        "next_path_fuzz": write(out_dir, "next_path_fuzz", urls),
        "access_pattern_fuzz": write(out_dir, "access_pattern_fuzz", pattern_inputs(testdata)),
        "shared_record_fuzz": write(out_dir, "shared_record_fuzz", texts),
        "json_reader_fuzz": write(out_dir, "json_reader_fuzz", texts),
        # The first byte picks the command; every body goes to each of the first four.
        "command_args_fuzz": write(out_dir, "command_args_fuzz",
                                   [bytes([i]) + t for t in texts for i in range(4)]),
    }
    print("seeds from the conformance data: " +
          ", ".join("%s %d" % (name, count) for name, count in counts.items()))


if __name__ == "__main__":
    main()
