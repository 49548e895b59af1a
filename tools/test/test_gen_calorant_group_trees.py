"""The Calorant-Prog trees of the group scenarios are the models with the group settings beside
them: every committed tree equals its regeneration, and a setting that names no fitting node is
refused."""

import json
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gen_calorant_group_trees as gen  # noqa: E402
from gen_example_trees import SettingsError, find_node  # noqa: E402

MODEL = gen.ROOT / "gascalc" / "model" / "CalorantDefault.json"
GROUP = {"index": 0, "name": "G", "children": [{"index": 0, "name": "Name", "kind": "text"}]}


def model():
    return json.loads(MODEL.read_text(encoding="utf-8"))


class GroupTreesMatchTheirSettingsTest(unittest.TestCase):
    def test_every_tree_equals_its_generation(self):
        for name, text in gen.generated_trees(gen.FOLDER).items():
            with self.subTest(tree=name):
                self.assertEqual((gen.FOLDER / name).read_text(encoding="utf-8"), text,
                                 name + " differs: run tools/gen_calorant_group_trees.py")

    def test_nodes_are_added_and_imports_connected_leaving_the_model_alone(self):
        original = model()
        settings = {"add": {"PPGroups": [GROUP]},
                    "sources": {"MeasCond.p_imp": "PPGroups.G.Name"}}
        tree = gen.apply_group_settings(original, settings, "test")
        self.assertEqual(find_node(tree["root"], "PPGroups.G.Name", "test")["kind"], "text")
        self.assertEqual(find_node(tree["root"], "MeasCond.p_imp", "test")["source"],
                         "PPGroups.G.Name")
        self.assertEqual(find_node(original["root"], "PPGroups", "test")["children"], [])
        self.assertEqual(find_node(original["root"], "MeasCond.p_imp", "test")["source"],
                         "PP.PP_1.Out")

    def test_settings_naming_no_fitting_node_are_refused(self):
        cases = [
            ({"add": {"MeasCond.p_imp": [GROUP]}}, '"MeasCond.p_imp" is no structure'),
            ({"add": {"Nowhere": [GROUP]}}, 'no node "Nowhere"'),
            ({"sources": {"MeasCond.p": "PP.PP_1.Out"}}, '"MeasCond.p" is no import'),
            ({"sources": {"MeasCond.p_imp": "PP.PP_99.Out"}}, 'no node "PP.PP_99.Out"'),
        ]
        for settings, reason in cases:
            with self.subTest(settings=settings):
                with self.assertRaisesRegex(SettingsError, reason):
                    gen.apply_group_settings(model(), settings, "test")


if __name__ == "__main__":
    unittest.main()
