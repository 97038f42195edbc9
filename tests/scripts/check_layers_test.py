#!/usr/bin/env python3
"""scripts/check-layers on small trees written here: what it lets through and what it refuses."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

# A tree where every include is granted: the shell over a subsystem over the face over a platform
# layer, one header granted alone.
BASE = {
    "src/platform/card/README.md": "# card\nMay call: the standard library.\n",
    "src/platform/card/card.h": "#pragma once\n",
    "src/platform/media/README.md": "# media\nMay call: `platform/card`.\n",
    "src/platform/media/api.h": '#pragma once\n#include "platform/card/card.h"\n',
    "src/platform/media/engine.h": "#pragma once\n",
    "src/face/README.md": "# face\nMay call: `platform/card`, Qt.\n",
    "src/face/pass.h": "#pragma once\n",
    "src/playback/README.md": "# playback\nMay call: `face`, `platform/media`'s `api.h`,\nQtCore.\n\nMore text `mixer`.\n",
    "src/playback/player.cpp": '#include "face/pass.h"\n#include "platform/media/api.h"\n#include <vector>\n',
    "src/mixer/README.md": "# mixer\nMay call: `face`.\n",
    "src/mixer/sliders.h": '#pragma once\n#include "face/pass.h"\n',
    "src/app/README.md": "# app\nMay call: `face`, `playback`, `mixer`, `platform/*`.\n",
    "src/app/view.cpp": '#include "mixer/sliders.h"\n#include "platform/media/engine.h"\n#include "generated.h"\n',
}

# (what is changed, the line the script must name, or None when the tree passes)
CASES = [
    ({}, None),
    # Upward, although the face's README grants it.
    ({"src/face/README.md": "# face\nMay call: `playback`.\n", "src/face/pass.h": '#pragma once\n\n#include "playback/player.h"\n',
      "src/playback/player.h": "#pragma once\n"},
     "src/face/pass.h:3: includes playback/player.h: upward"),
    # Same layer, not granted: the mixer's README does not name playback.
    ({"src/playback/ports.h": "#pragma once\n", "src/mixer/sliders.h": '#pragma once\n#include "playback/ports.h"\n'},
     "src/mixer/sliders.h:2: includes playback/ports.h: src/mixer/README.md does not let mixer call it"),
    # A folder qualified by 's grants only the headers named after it.
    ({"src/playback/player.cpp": '#include "platform/media/engine.h"\n'},
     "src/playback/player.cpp:1: includes platform/media/engine.h: src/playback/README.md does not let"),
    # Names after the paragraph's blank line grant nothing.
    ({"src/playback/player.cpp": '#include "mixer/sliders.h"\n'},
     "src/playback/player.cpp:1: includes mixer/sliders.h: src/playback/README.md does not let"),
    # No "May call:" at all: no other part.
    ({"src/platform/card/README.md": "# card\n", "src/platform/card/card.cpp": '#include "platform/media/engine.h"\n'},
     "src/platform/card/card.cpp:1: includes platform/media/engine.h: upward"),
    ({"src/platform/card/README.md": "# card\n", "src/platform/resources/README.md": "# r\n",
      "src/platform/resources/r.h": "#pragma once\n", "src/platform/card/card.cpp": '#include "platform/resources/r.h"\n'},
     "src/platform/card/card.cpp:1: includes platform/resources/r.h: src/platform/card/README.md does not let"),
    # A README that grants what does not exist has drifted.
    ({"src/mixer/README.md": "# mixer\nMay call: `face`, `platform/gone`.\n"},
     "src/mixer/README.md: grants `platform/gone`, which is no folder under src/"),
]


class CheckLayers(unittest.TestCase):
    def run_on(self, changes):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**BASE, **changes}.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)

    def test_cases(self):
        for changes, offence in CASES:
            with self.subTest(offence=offence):
                r = self.run_on(changes)
                if offence is None:
                    self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                    self.assertEqual(r.stdout, "")
                else:
                    self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                    self.assertEqual(len(r.stdout.splitlines()), 1, r.stdout)
                    self.assertTrue(r.stdout.startswith(offence), r.stdout)


if __name__ == "__main__":
    unittest.main()
