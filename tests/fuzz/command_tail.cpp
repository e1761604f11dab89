// Any bytes as the DOS command tail. The start-up splits it into words at blanks and tabs up
// to its first line end, and the program reads the first word only. For every tail: the words
// are the tail's own, none empty or holding a blank, tab or line end; joined again in any
// spacing they split the same; and what the program prints, its status and its display follow
// from the first word alone: "CGA Mode!" for one that begins with c, the greeting for -greet.
#include <cstring>
#include <vector>

#include "flow/main_loop.h"
#include "frontend/headless/headless.h"
#include "fuzz_support.h"

namespace trelloquin::fuzz {

namespace {

using Words = std::vector<std::string>;

// A test's own split: the text before the first CR or LF, at runs of blanks and tabs.
Words words_of(std::string_view tail) {
  tail = tail.substr(0, std::min(tail.find('\r'), tail.find('\n')));
  Words words;
  std::size_t at = 0;
  while ((at = tail.find_first_not_of(" \t", at)) != std::string_view::npos) {
    std::size_t end = std::min(tail.find_first_of(" \t", at), tail.size());
    words.emplace_back(tail.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string joined(const Words& words, const std::string& between) {
  std::string tail;
  for (std::size_t i = 0; i < words.size(); ++i) tail += (i ? between : "") + words[i];
  return tail;
}

void expect_words(const Words& words, std::string_view tail) {
  expect(words == words_of(tail), "the words are not the tail's");
  for (const std::string& word : words) {
    expect(!word.empty() && word.find_first_of(" \t\r\n") == std::string::npos, "a word holds a separator");
  }
  expect(split_command_tail(joined(words, " ")) == words, "the words joined by blanks split otherwise");
  expect(split_command_tail("\t " + joined(words, " \t ") + " \r\n-greet") == words,
         "the words joined by blanks and tabs, before a line end, split otherwise");
}

// The program started with these host arguments, stopped as soon as its clock moves.
HeadlessResult start(const Words& arguments) {
  HeadlessConfig config;
  config.directory = scratch_dir();
  config.arguments = arguments;
  config.until_ms = 0;
  return run_headless(config);
}

void expect_first_word_decides(std::string_view tail, const Words& words) {
  HeadlessResult whole = start({std::string(tail)});  // one host argument: the tail as it is
  bool mono = mono_mode != 0;
  HeadlessResult first = start(words.empty() ? Words{} : Words{words[0]});
  expect(whole.status == first.status && whole.stdout_bytes == first.stdout_bytes && mono == (mono_mode != 0),
         "the words after the first changed what the program did");
  // as a C string, as the program reads its arguments
  const char* word = words.empty() ? "" : words[0].c_str();
  bool greet = std::strcmp(word, "-greet") == 0;
  std::string opening = std::string("\r\nInitializing...\r\n") + (word[0] == 'c' ? "CGA Mode!\r\n" : "");
  expect(whole.stdout_bytes.rfind(opening, 0) == 0, "the program did not open as its first word says");
  expect(mono == (word[0] == 'c'), "the display is not the one the first word chose");
  if (greet) {
    expect(whole.status == 0 && whole.stdout_bytes.size() > opening.size(), "-greet did not greet and end");
  } else {
    expect(whole.status == kHaltStatus && whole.stdout_bytes == opening, "the program did more than start");
  }
}

void check_command_tail(std::string_view tail) {
  Words words = split_command_tail(std::string(tail));
  expect_words(words, tail);
  expect_first_word_decides(tail, words);
}

}  // namespace

}  // namespace trelloquin::fuzz

TRELLOQUIN_FUZZ_TARGET(command_tail, trelloquin::fuzz::check_command_tail)
