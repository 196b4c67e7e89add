#!/usr/bin/env bash
# Fuzzes the registry's text model for a bounded time with libFuzzer under
# AddressSanitizer + UndefinedBehaviorSanitizer, from the seed files kept in
# tests/fuzz/registry_text_seeds:  scripts/fuzz-registry-text.sh [SECONDS]
# New inputs go to a temporary folder; an input that breaks an invariant is
# kept in build-fuzz/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out"
clang++ -std=c++20 -O2 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Iplatform platform/RegistryText.cpp tests/fuzz/fuzz_registry_text.cpp \
  -o "$out/fuzz_registry_text"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
log="$out/fuzz_registry_text.log"
if ! "$out/fuzz_registry_text" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/" \
  -dict=tests/fuzz/registry_text.dict "$corpus" tests/fuzz/registry_text_seeds >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "fuzz: an input broke the text model; see $log and $out/crash-*" >&2
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz: $runs inputs in ${seconds} s ($((runs / seconds)) per second), no failure"
