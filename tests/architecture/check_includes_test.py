#!/usr/bin/env python3
"""scripts/check-includes on a small source tree: each row is one file with one include, and says whether the check
refuses it (with the line it must print) or accepts it. Usage: check_includes_test.py <path of check-includes>"""

import pathlib
import subprocess
import sys
import tempfile

# name, the including file (from the source root), the header it includes, what the check prints (None: accepted)
CASES = [
    ("ProviderIncludesAnotherProvider", "providers/google/googleprovider.cpp", "providers/ics/icsreader.h",
     "providers/google may not include providers/ics/icsreader.h"),
    ("ProviderPageIncludesAnotherProvidersPage", "providers/ics/ui/icscalendarpage.cpp",
     "providers/google/ui/googlecalendarpage.h",
     "providers/ics/ui may not include providers/google/ui/googlecalendarpage.h"),
    ("CoreIncludesAProvider", "core/appcontroller.cpp", "providers/google/googleprovider.h",
     "core may not include providers/google/googleprovider.h"),
    ("ModelIncludesSettings", "model/event.h", "settings/calendarentry.h",
     "model may not include settings/calendarentry.h"),
    ("FutureProviderIncludesCommon", "providers/caldav/caldavprovider.cpp", "providers/common/heldevents.h", None),
    ("ProviderPageIncludesItsProvider", "providers/google/ui/googlecalendarpage.cpp", "providers/google/googleoauth.h",
     None),
    ("PlatformIncludesItsGeneratedHeader", "platform/paths.cpp", "platform/buildsettings.h", None),
    ("AppIncludesEveryProvider", "app/linkedproviders.cpp", "providers/ics/ui/icscalendarpage.h", None),
]


def main():
    script = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for _, source, header, _ in CASES:
            (root / source).parent.mkdir(parents=True, exist_ok=True)
            (root / source).write_text(f'#include <string>\n#include "{header}"\n')
        result = subprocess.run([sys.executable, script, str(root)], capture_output=True, text=True)
        printed = result.stdout.splitlines()
        prefixes = {name: f"{root / source}:" for name, source, _, _ in CASES}

    failed = []
    for name, _, _, expected in CASES:
        about = [line for line in printed if line.startswith(prefixes[name])]
        want = [f"{prefixes[name]}2: {expected}"] if expected else []
        if about != want:
            failed.append(name)
            print(f"{name}: printed {about}, want {want}")
    others = [line for line in printed if not line.startswith(tuple(prefixes.values()))]
    want_code = 1 if any(case[3] for case in CASES) else 0
    if result.returncode != want_code or result.stderr or others:
        print(f"exit {result.returncode} (want {want_code}), other lines {others}, standard error {result.stderr!r}")
        return 1
    print(f"{len(CASES) - len(failed)} of {len(CASES)} cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
