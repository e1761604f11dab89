# The fuzz targets, one line each: the name (its check in tests/fuzz/NAME.cpp, its seeds in
# tests/fuzz/corpus/NAME/, libFuzzer words in tests/fuzz/NAME.dict if that exists) and the
# libraries the check calls. Read by tests/fuzz/CMakeLists.txt (the fuzzers, clang) and by
# tests/CMakeLists.txt (the corpus test), and by scripts/fuzz for the names.
trelloquin_fuzz_target(picture trelloquin_core)
trelloquin_fuzz_target(picture_fades trelloquin_core)
trelloquin_fuzz_target(command_tail trelloquin_host)
trelloquin_fuzz_target(key_script trelloquin_host)
trelloquin_fuzz_target(harness_options trelloquin_harness_options trelloquin_version)
trelloquin_fuzz_target(settings trelloquin_settings)
trelloquin_fuzz_target(replay trelloquin_host)
