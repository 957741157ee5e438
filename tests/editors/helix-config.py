# Checks the Helix configuration in editors/helix/languages.toml: valid
# TOML, a quorvel language server that runs "quorvel-cli lsp", and an lc3
# language for .asm files that uses it with the keys Helix requires, and the
# rows languages for .bin and .hex, named as the server knows them.
import sys

try:
    import tomllib
except ImportError:
    print("Python 3.11 or later needed to read TOML: skipped")
    sys.exit(77)

with open(sys.argv[1], "rb") as file:
    config = tomllib.load(file)

problems = []
server = config.get("language-server", {}).get("quorvel", {})
if server.get("command") != "quorvel-cli" or server.get("args") != ["lsp"]:
    problems.append(f"language-server.quorvel runs {server!r}, not quorvel-cli lsp")
languages = [entry for entry in config.get("language", []) if entry.get("name") == "lc3"]
if len(languages) != 1:
    problems.append("no single [[language]] named lc3")
else:
    lc3 = languages[0]
    for key in ("scope", "file-types"):
        if key not in lc3:
            problems.append(f"lc3 lacks {key}, which Helix requires")
    if "asm" not in lc3.get("file-types", []):
        problems.append("lc3 does not take .asm files")
    if lc3.get("language-servers") != ["quorvel"]:
        problems.append("lc3 does not use the quorvel language server")
    if lc3.get("comment-token", lc3.get("comment-tokens")) not in (";", [";"]):
        problems.append("lc3's comment token is not ;")
for name, extension in (("lc3-bin", "bin"), ("lc3-hex", "hex")):
    rows = [entry for entry in config.get("language", []) if entry.get("name") == name]
    if len(rows) != 1 or rows[0].get("file-types") != [extension] or "scope" not in rows[0] \
            or rows[0].get("language-servers") != ["quorvel"]:
        problems.append(f"no single {name} language for .{extension} files on the quorvel server")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
