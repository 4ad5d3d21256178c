"""Runs one end-to-end scenario: run_scenario.py SCENARIO.py --program PATH
--work DIR --keep DIR [--asan]. Exit 0 passed, 77 skipped, 1 failed."""

import argparse
import importlib.util
import os
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zte2e  # noqa: E402


def main():
    p = argparse.ArgumentParser()
    p.add_argument("scenario")
    p.add_argument("--program", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--keep", required=True)
    p.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    p.add_argument("--bin", default=None, help="the build's bin folder (tools the scenario may use)")
    p.add_argument("--asan", action="store_true")
    a = p.parse_args()

    name = os.path.splitext(os.path.basename(a.scenario))[0]
    spec = importlib.util.spec_from_file_location("scenario_" + name, a.scenario)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)

    os.makedirs(a.work, exist_ok=True)
    session = None
    failed = True
    try:
        session = zte2e.Session(os.path.abspath(a.program), os.path.abspath(a.work), os.path.abspath(a.keep), name,
                                asan=a.asan)
        session.source_dir = a.source
        session.bin_dir = a.bin or os.path.dirname(a.program)
        module.run(session)
        failed = False
        print("%s: passed" % name)
        return 0
    except zte2e.Skip as e:
        failed = False
        print("%s: skipped: %s" % (name, e))
        return zte2e.SKIP
    except Exception:
        traceback.print_exc()
        if session is not None:
            err = session.stderr()
            if err:
                print("--- the program's standard error ---\n" + err[-4000:])
            lines = session.log_lines()
            if lines:
                print("--- the stand-in's log (last lines) ---\n" + "\n".join(lines[-40:]))
        return 1
    finally:
        if session is not None:
            # ZT_E2E_KEEP=1 keeps the pictures of a passing run too.
            session.close(failed or bool(os.environ.get("ZT_E2E_KEEP")))


if __name__ == "__main__":
    sys.exit(main())
