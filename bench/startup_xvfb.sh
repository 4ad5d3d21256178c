#!/bin/bash
# Start-up to the first frame under Xvfb (bench/startup_xvfb.py).
exec python3 "$(dirname "$0")/startup_xvfb.py" "${1:-build}" "${2:-20}"
