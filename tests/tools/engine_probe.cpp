// engine-probe: reads cp1252 words on standard input, one a line, and prints
// the built-in engine's transcription of each: its phoneme names separated by
// spaces, ">" before the stressed one (tools/dezizede/check_wbrazilian.py).
//
//   engine-probe [RULES EXCEPTIONS]
//
// Paths are program paths (a leading "/" is a native path); the defaults are
// the shipped "c:\quiral\dezizede\portug.nrl" and "portug.exc".
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine_text/transcription.h"

int main(int argc, char** argv) {
  const std::string rules = argc > 1 ? argv[1] : "c:\\quiral\\dezizede\\portug.nrl";
  const std::string exceptions = argc > 2 ? argv[2] : "c:\\quiral\\dezizede\\portug.exc";
  if (!tts::LoadTranscriptionData(rules, exceptions)) {
    std::fprintf(stderr, "engine-probe: cannot load %s and %s\n", rules.c_str(), exceptions.c_str());
    return 1;
  }
  std::string word;
  while (std::getline(std::cin, word)) {
    if (!word.empty() && word.back() == '\r') word.pop_back();
    std::string out;
    for (const std::string& line : tts::Transcribe({"555|" + word})) {
      if (line.empty() || line.front() == ';' || line.front() == '_') continue;
      std::string name;
      for (const char c : line) {
        if (c != '\xA8') name += c;
      }
      out += (out.empty() ? "" : " ") + name;
    }
    std::cout << out << '\n';
  }
  tts::ReleaseTranscriptionData();
  return 0;
}
