"""Runs gentrans-cli --report with the real chart program and checks the page by parsing it:
every section, the figures inline as SVG, nothing fetched from elsewhere."""

import html.parser
import pathlib
import subprocess
import sys
import tempfile

SECTIONS = ["options", "parameters", "standard-parameters", "operating-point", "modes", "run", "provenance"]


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.sections, self.figures, self.outside, self.open = [], 0, [], []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "section":
            self.sections.append(attributes.get("id"))
        if tag == "svg" and self.open and self.open[-1] == "figure":
            self.figures += 1
        if tag in ("script", "link", "iframe", "object", "embed"):
            self.outside.append(tag)
        for name, value in attrs:
            if name in ("src", "href", "xlink:href") and value and not value.startswith(("#", "data:")):
                self.outside.append(f"{tag} {name}={value}")
        if tag not in ("meta", "br", "path", "rect", "line", "polyline", "circle", "image", "use", "stop"):
            self.open.append(tag)

    def handle_endtag(self, tag):
        while self.open and self.open.pop() != tag:
            pass

    def handle_data(self, data):
        if "url(" in data and self.open and self.open[-1] == "style" and "url(#" not in data:
            self.outside.append("url() in a style")


def main(cli):
    with tempfile.TemporaryDirectory() as folder:
        page = pathlib.Path(folder) / "report.html"
        done = subprocess.run([cli, "--dataset", "2", "--duration", "0.5", "--event", "0.2:us=0,5", "--event",
                               "0.3:us=1", "--report", str(page)], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"gentrans-cli failed: {done.stderr}")
        parser = Page()
        parser.feed(page.read_text(encoding="utf-8"))
    problems = []
    if parser.sections != SECTIONS:
        problems.append(f"sections {parser.sections}")
    if parser.figures != 6:
        problems.append(f"{parser.figures} inline SVG figures, not 6")
    if parser.outside:
        problems.append(f"external references {parser.outside[:5]}")
    if problems:
        sys.exit("; ".join(problems))


if __name__ == "__main__":
    main(sys.argv[1])
