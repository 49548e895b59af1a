#!/usr/bin/env python3
"""Generates the Calorant-Prog trees of the group scenarios from the models and their settings.

    tools/gen_calorant_group_trees.py           # rewrites every generated tree
    tools/gen_calorant_group_trees.py --check   # exits 1 when a tree differs from its generation

The layouts bring no preprocessing group below `PPGroups`; a scenario that runs one loads a
model with the group added. The `group-settings.json` of gascalc/scenarios/group names the trees to write
and the model each starts from, the nodes to add below a structure node of the model, and the
imports to connect to another source (parameter names as in docs/parameters.md):

    {"comment": "...", "trees": {"tree-Default.json": "../../model/CalorantDefault.json"},
     "sources": {"MeasCond.p_imp": "PPGroups.G1.Lines.Line_1.Out"},
     "add": {"PPGroups": [{"index": 0, "name": "G1", "children": [...]}]}}

Every tree is written in the layout of tools/gen_example_trees.py (one line a leaf), and made
afresh from the models, so that the trees cannot drift from them.
"""

import argparse
import json
import pathlib
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
from gen_example_trees import SettingsError, find_node, tree_text  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The folder whose trees are generated from the group-settings.json in it.
FOLDER = ROOT / "gascalc" / "scenarios" / "group"
SETTINGS = "group-settings.json"


def apply_group_settings(model, settings, where):
    """The model with the settings' nodes added and imports connected (the model is left
    unchanged)."""
    tree = json.loads(json.dumps(model))
    for path, nodes in settings.get("add", {}).items():
        parent = find_node(tree["root"], path, where)
        if parent.get("kind", "structure") != "structure":
            raise SettingsError(f"{where}: \"{path}\" is no structure to add nodes to")
        parent.setdefault("children", []).extend(json.loads(json.dumps(nodes)))
    for path, source in settings.get("sources", {}).items():
        node = find_node(tree["root"], path, where)
        if node.get("kind") != "import":
            raise SettingsError(f"{where}: \"{path}\" is no import")
        find_node(tree["root"], source, where)
        node["source"] = source
    return tree


def generated_trees(folder):
    """File name -> text of each tree of `folder`, made from its settings and models."""
    settings_file = folder / SETTINGS
    settings = json.loads(settings_file.read_text(encoding="utf-8"))
    trees = {}
    for name, model_path in settings["trees"].items():
        model = json.loads((folder / model_path).read_text(encoding="utf-8"))
        trees[name] = tree_text(apply_group_settings(model, settings, str(settings_file)))
    return trees


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed trees instead of writing them")
    check = parser.parse_args().check
    try:
        trees = {FOLDER / name: text for name, text in generated_trees(FOLDER).items()}
    except (SettingsError, OSError, ValueError, KeyError) as error:
        print(f"gen_calorant_group_trees.py: {error}", file=sys.stderr)
        return 2
    if not check:
        for path, text in trees.items():
            path.write_text(text, encoding="utf-8")
        return 0
    stale = [path for path, text in trees.items() if path.read_text(encoding="utf-8") != text]
    for path in stale:
        print(f"{path.relative_to(ROOT)} differs from its settings; run "
              "tools/gen_calorant_group_trees.py", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
