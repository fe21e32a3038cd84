#!/usr/bin/env python3
"""The user manual as one HTML page, for the packages: its Markdown through Debian's
python3-markdown (tables and heading anchors), its pictures left where the page expects them
(beside it), and links to the project's other Markdown files, which the packages do not hold,
left as their text.
    manual-to-html.py MANUAL.md OUTPUT.html"""

import re
import sys

import markdown

source, output = sys.argv[1], sys.argv[2]
text = open(source, encoding="utf-8").read()
text = re.sub(r"\[([^\]]+)\]\((?!https?:)[^)#]*\.md(#[^)]*)?\)", r"\1", text)
title = text.splitlines()[0].lstrip("# ").strip()
body = markdown.markdown(text, extensions=["tables", "toc", "fenced_code"], output_format="html")

page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ max-width: 52em; margin: 2em auto; padding: 0 1em; font-family: serif; line-height: 1.5; color: #121212; background: #fdfbf8; }}
img {{ max-width: 100%; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #bbb; padding: 0.2em 0.5em; vertical-align: top; }}
code {{ font-size: 0.95em; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""
open(output, "w", encoding="utf-8").write(page)
