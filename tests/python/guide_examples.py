"""The runnable examples of a Markdown guide and how their output is judged.

An HTML comment on the line before a fenced block marks it:

    <!-- example -->               the block runs (```sh with bash -e, ```python as a script of its
                                   own); a plain fenced block right after it is what it prints
    <!-- example: stderr -->       that plain block shows standard error instead of standard output
    <!-- example: exit=1 -->       the exit status expected (else 0)
    <!-- example: file=NAME -->    the block is the content of the file NAME, written, not run
    <!-- example: script=NAME -->  a Python block saved as NAME before it runs, so that a later one
                                   can import it

A guide whose Python blocks build on each other says so once, anywhere:

    <!-- examples: the python blocks are one script -->

Then every Python block without file= or script= is part of that one script, run as a file before
the other examples; a marker on such a block only adds its output to compare.

The output shown must be printed exactly, line by line; blanks at the end of a line are not
compared (Markdown editors drop them), and a line of just "..." stands for any number of lines
the guide leaves out.
"""

import dataclasses
import difflib
import pathlib
import re
import subprocess
import sys

ONE_SCRIPT = "<!-- examples: the python blocks are one script -->"
MARKER = re.compile(r"^<!-- example(?::\s*(.*?))?\s*-->$")
FENCE = re.compile(r"^```(\w*)$")


@dataclasses.dataclass
class Example:
    guide: str
    line: int              # of the block's first line, counted from 1
    heading: str           # the section it stands in
    language: str          # "sh", "python" or "" (file content)
    code: str
    options: dict
    expected: str = None   # the output shown, None where none is

    def where(self):
        return f"{self.guide}, line {self.line} ({self.heading})"


def fenced_blocks(lines):
    """(first line index, language, text, index after the closing fence) of every fenced block."""
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        end = i + 1
        while end < len(lines) and lines[end] != "```":
            end += 1
        yield i, opening.group(1), "".join(line + "\n" for line in lines[i + 1:end]), end + 1
        i = end + 1


def options_of(text):
    options = {}
    for word in (text or "").split():
        key, _, value = word.partition("=")
        options[key] = value or True
    return options


def examples(path):
    """The marked blocks of a guide (and, in a guide of one script, every Python block) in order."""
    path = pathlib.Path(path)
    lines = path.read_text(encoding="utf-8").split("\n")
    one_script = ONE_SCRIPT in lines
    headings = {}
    heading = path.name
    inside = False
    for number, line in enumerate(lines):
        if FENCE.match(line):
            inside = not inside
        elif not inside and line.startswith("#"):
            heading = line.lstrip("#").strip()
        headings[number] = heading
    blocks = list(fenced_blocks(lines))
    found = []
    taken_as_output = set()
    for k, (start, language, text, after) in enumerate(blocks):
        if start in taken_as_output:
            continue
        marker = MARKER.match(lines[start - 1]) if start > 0 else None
        in_script = one_script and language == "python"
        if not marker and not in_script:
            continue
        options = options_of(marker.group(1)) if marker else {}
        example = Example(path.name, start + 2, headings[start], language, text, options)
        following = blocks[k + 1] if k + 1 < len(blocks) else None
        if (marker and "file" not in options and following and following[1] == ""
                and all(not line.strip() for line in lines[after:following[0]])):
            example.expected = following[2]
            taken_as_output.add(following[0])
        found.append(example)
    return found, one_script


def shown_lines(text):
    return [line.rstrip() for line in text.rstrip("\n").split("\n")] if text.strip() else []


def matches(expected, printed):
    """Whether the printed text is the one shown, "..." lines standing for any lines."""
    want = shown_lines(expected)
    got = shown_lines(printed)
    parts = [[]]
    for line in want:
        if line.strip() == "...":
            parts.append([])
        else:
            parts[-1].append(line)
    if len(parts) == 1:
        return got == want
    first, *middle, last = parts
    if got[:len(first)] != first or len(got) < len(first) + len(last):
        return False
    if last and got[len(got) - len(last):] != last:
        return False
    at, end = len(first), len(got) - len(last)
    for part in middle:
        while at + len(part) <= end and got[at:at + len(part)] != part:
            at += 1
        if at + len(part) > end:
            return False
        at += len(part)
    return True


SEPARATOR = "\x1e gentrans guide block at line "  # and the block's line


def one_script(guide_examples):
    """The guide's Python blocks as one script that prints a separator line before each block."""
    parts = []
    for example in guide_examples:
        parts.append(f"print({SEPARATOR + str(example.line)!r}, flush=True)\n{example.code}")
    return "\n".join(parts)


def outputs_of_one_script(guide_examples, printed):
    """Each block's standard output by its line, or the failure if a block ran other than once."""
    pieces = {}
    for example in guide_examples:
        count = printed.count(f"{SEPARATOR}{example.line}\n")
        if count != 1:
            return None, (f"{example.where()} ran {count} times in the guide's script "
                          "(a Dask worker imports the script that starts it and runs its unguarded code again)")
    chunks = re.split(re.escape(SEPARATOR) + r"(\d+)\n", printed)
    for k in range(1, len(chunks), 2):
        pieces[int(chunks[k])] = chunks[k + 1]
    return pieces, None


def run(command, folder, environment, timeout=300):
    """The finished process of command, run in folder."""
    return subprocess.run(command, cwd=folder, env=environment, capture_output=True, text=True, timeout=timeout)


def run_example(example, folder, environment):
    """Runs one example in folder: the finished process."""
    if example.language == "sh":
        return run(["bash", "-e", "-c", example.code], folder, environment)
    script = folder / example.options.get("script", f"example-{example.line}.py")
    script.write_text(example.code, encoding="utf-8")
    return run([sys.executable, script.name], folder, environment)


def judge(example, done, printed=None):
    """What is wrong with a finished example, or None."""
    status = int(example.options.get("exit", 0))
    if done.returncode != status:
        return (f"{example.where()} exits with {done.returncode}, not {status}\n{example.code}"
                f"standard error:\n{done.stderr[-3000:]}")
    if example.expected is None:
        return None
    if printed is None:
        printed = done.stderr if example.options.get("stderr") else done.stdout
    if matches(example.expected, printed):
        return None
    difference = difflib.unified_diff(shown_lines(example.expected), shown_lines(printed), "shown", "printed",
                                      lineterm="")
    return f"{example.where()} prints other than the guide shows\n{example.code}" + "\n".join(difference)


def failures_of(guide, folder, environment):
    """Runs the guide's examples in folder (its one script first, then the others in order) and
    tells what fails."""
    found, one = examples(guide)
    script = [e for e in found if one and e.language == "python" and not {"file", "script"} & e.options.keys()]
    failures = []
    if script:
        (folder / "guide.py").write_text(one_script(script), encoding="utf-8")
        done = run([sys.executable, "guide.py"], folder, environment, timeout=600)
        pieces, failure = outputs_of_one_script(script, done.stdout)
        if done.returncode != 0:
            failures.append(f"{guide.name} as one script exits with {done.returncode}:\n{done.stderr[-3000:]}")
        elif failure:
            failures.append(failure)
        else:
            failures += [judge(e, done, pieces[e.line]) for e in script]
    for example in found:
        if example in script:
            continue
        if "file" in example.options:
            (folder / example.options["file"]).write_text(example.code, encoding="utf-8")
        else:
            failures.append(judge(example, run_example(example, folder, environment)))
    return [f for f in failures if f]
