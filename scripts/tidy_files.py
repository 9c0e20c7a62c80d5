#!/usr/bin/env python3
"""Runs clang-tidy on source files, one per core at a time, for scripts/tidy.sh.

A clean result is remembered in a folder under a key made of everything that shapes it:
clang-tidy's version, the .clang-tidy file, the file's compile command and the contents of
the file and of every header it includes (as ninja recorded them when it compiled the file).
A later run checks again only the files whose key changed, so it still answers for all.

    tidy_files.py BUILD_DIR CACHE_DIR JOBS FILE...

Prints the findings; exits 1 when there are any.
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys
from pathlib import Path

TIDY = "clang-tidy-14"


def digest(*parts: bytes) -> str:
    hasher = hashlib.sha256()
    for part in parts:
        hasher.update(hashlib.sha256(part).digest())
    return hasher.hexdigest()


class Keys:
    def __init__(self, build: Path):
        self.build = build
        self.repo = Path.cwd().resolve()
        version = subprocess.run([TIDY, "--version"], capture_output=True, check=True).stdout
        self.common = digest(version, Path(".clang-tidy").read_bytes())
        commands = json.loads((build / "compile_commands.json").read_text())
        self.commands = {str(Path(entry["file"]).resolve()): entry["command"] for entry in commands}
        self.file_digests: dict[str, bytes] = {}

    def file_digest(self, path: Path) -> bytes:
        """The project's files by content (a checkout changes their times), others by size and time."""
        name = str(path)
        if name not in self.file_digests:
            try:
                if path.is_relative_to(self.repo):
                    self.file_digests[name] = hashlib.sha256(path.read_bytes()).digest()
                else:
                    status = path.stat()
                    self.file_digests[name] = f"{status.st_size}:{status.st_mtime_ns}".encode()
            except OSError:
                self.file_digests[name] = b"missing"
        return self.file_digests[name]

    def key(self, source: str) -> str | None:
        """None when the build has not compiled the file (no command or no dependency record)."""
        command = self.commands.get(str(Path(source).resolve()))
        if command is None:
            return None
        words = shlex.split(command)
        output = words[words.index("-o") + 1]
        record = subprocess.run(["ninja", "-C", str(self.build), "-t", "deps", output],
                                capture_output=True, text=True, check=True).stdout.splitlines()
        if not record or "(VALID)" not in record[0]:
            return None
        headers = sorted((self.build / line.strip()).resolve() for line in record[1:] if line.strip())
        parts = [self.common.encode(), command.encode()]
        parts += [str(path).encode() + b"\0" + self.file_digest(path) for path in headers]
        return digest(*parts)


def tidy(build: Path, source: str) -> str:
    """clang-tidy's findings in SOURCE, empty when clean."""
    result = subprocess.run([TIDY, "--quiet", "-p", str(build), source], capture_output=True, text=True)
    lines = (result.stdout + result.stderr).splitlines()
    if any(" warning: " in line or " error: " in line for line in lines):
        return "\n".join(line for line in lines if not line.endswith(" generated."))
    if result.returncode != 0:
        return f"{source}: clang-tidy ended with status {result.returncode}\n" + "\n".join(lines)
    return ""


def main() -> int:
    build, cache, jobs = Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3])
    sources = sys.argv[4:]
    cache.mkdir(parents=True, exist_ok=True)
    keys = Keys(build)

    def check(source: str) -> tuple[str, str, bool]:
        key = keys.key(source)
        if key is not None and (cache / key).exists():
            return source, "", True
        findings = tidy(build, source)
        if not findings and key is not None:
            (cache / key).touch()
        return source, findings, False

    found = 0
    remembered = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, findings, cached in pool.map(check, sources):
            remembered += cached
            if findings:
                found += 1
                print(findings, flush=True)
    checked = len(sources) - remembered
    print(f"tidy: {len(sources)} files, {checked} checked now, {remembered} unchanged since a clean check, "
          f"{found} with findings", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
