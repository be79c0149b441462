// Gender of nouns after numbers: endings, and the lists of nouns that break
// the endings' rule.
#include "engine_text/noun_gender.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine_text/engine_characters.h"

namespace tts {

namespace {

using namespace engine_chars;

// Masculine nouns whose ending would say feminine (lower case, singular).
constexpr std::string_view kMasculineExceptions[] = {
    "dia", "mapa", "planeta", "cometa", "clima", "cinema", "drama", "pijama", "fantasma", "carisma", "enigma",
    "dogma", "trauma", "prisma", "plasma", "magma", "papa", "guarda", "atleta", "colega", "guia", "poeta",
    "profeta", "pirata", "idiota", "astronauta", "pediatra", "psiquiatra", "monarca", "patriarca", "tapa",
    "samba", "sofa", "lema", "panda", "puma", "gorila", "koala", "coala", "telefonema", "mantra", "karma",
    "carma", "delta", "alfa", "beta", "gama", "zeta", "teta", "sigma", "omega", "jesuita", "nauta", "camarada",
    "personagem", "selvagem", "pajem", "chiclete", "metro", "quilo", "grama", "hertz",
};

// Feminine nouns whose ending would say masculine (lower case, singular).
constexpr std::string_view kFeminineNouns[] = {
    "vez", "noite", "tarde", "m\xE3" "e", "flor", "cor", "dor", "mulher", "parede", "rede", "sede", "\xE1rvore",
    "ponte", "gente", "chave", "nave", "fase", "frase", "base", "classe", "fome", "sorte", "morte", "carne",
    "neve", "febre", "lei", "pele", "m\xE3o", "nuvem", "ordem", "luz", "voz", "paz", "cruz", "foz", "tribo",
    "foto", "moto", "colher", "lente", "mente", "corrente", "torre", "fonte", "greve", "ave", "vogal",
    "catedral", "espiral", "s\xEDndrome", "estante", "frente", "tosse", "libido", "hora", "semana", "cidade",
    "serie", "s\xE9rie", "esp\xE9" "cie", "superf\xED" "cie", "chance", "hidrel\xE9trica", "vertente", "rainha",
    "gravidez", "rapidez", "nudez", "tez", "cal", "aguardente", "alface", "dezena", "centena",
};

// Words in -a after a number that are no nouns: "de 2 a 3", "2 para 1",
// "os 2 estavam".
constexpr std::string_view kNotNouns[] = {
    "a", "as", "\xE0", "\xE0s", "da", "das", "na", "nas", "para", "pra", "pela", "pelas", "contra", "sua", "suas",
    "minha", "minhas", "tua", "tuas", "nossa", "nossas", "vossa", "essa", "essas", "esta", "estas", "aquela",
    "aquelas", "uma", "umas", "toda", "todas", "cada", "outra", "outras", "nenhuma", "alguma", "algumas", "muita",
    "muitas", "pouca", "poucas", "tanta", "tantas", "quanta", "quantas", "agora", "ainda", "fora", "embora",
    "nunca", "apenas", "era", "eram", "estava", "estavam", "tinha", "tinham", "seria", "seriam", "ia", "iam",
    "fica", "ficam", "ficava", "vinha", "foram", "mesma", "mesmas", "pr\xF3pria", "pr\xF3prias", "dessa", "desta",
    "nessa", "nesta", "numa", "duma", "naquela", "daquela", "cuja", "cujas", "sobra", "sobram",
};

// Nouns ending in -ema, -oma or -grama that are feminine after all.
constexpr std::string_view kFeminineAmong[] = {"gema", "algema", "ema", "soma", "goma", "coma", "broma"};

bool EndsWith(std::string_view word, std::string_view end) { return word.ends_with(end); }

bool Listed(std::string_view word, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// 1 when a singular form is feminine, 0 masculine, -1 when neither its
// ending nor the lists tell.
int SingularGender(std::string_view w) {
  if (w.empty()) return -1;
  if (Listed(w, kNotNouns)) return 0;
  if (Listed(w, kFeminineNouns)) return 1;
  if (Listed(w, kMasculineExceptions)) return 0;
  if (Listed(w, kFeminineAmong)) return 1;
  if (EndsWith(w, "ista") || EndsWith(w, "ema") || EndsWith(w, "oma") || EndsWith(w, "grama")) return 0;
  if (EndsWith(w, "a") || EndsWith(w, "\xE3")) return 1;
  for (const std::string_view end : {"\xE7\xE3o", "s\xE3o", "dade", "gem", "ise", "tude", "ie", "ice"}) {
    if (EndsWith(w, end)) return 1;
  }
  return -1;
}

// The singulars a plural may come from ("flores" -> "flor", "funções" ->
// "função", "viagens" -> "viagem"), the word itself first.
std::vector<std::string> Singulars(const std::string& w) {
  std::vector<std::string> forms{w};
  if (!w.ends_with('s')) return forms;
  const std::string stem = w.substr(0, w.size() - 1);
  forms.push_back(stem);
  if (w.ends_with("\xF5" "es")) forms.push_back(w.substr(0, w.size() - 3) + "\xE3o");
  if (w.ends_with("ns")) forms.push_back(w.substr(0, w.size() - 2) + "m");
  if (w.ends_with("es")) forms.push_back(w.substr(0, w.size() - 2));
  return forms;
}

bool IsScaleWord(std::string_view word) {
  return word.starts_with("milh") || word.starts_with("bilh") || word.starts_with("trilh");
}

}  // namespace

bool IsFeminineNoun(std::string_view word) {
  const std::string w = LowerCase(word);
  for (const std::string& form : Singulars(w)) {
    const int gender = SingularGender(form);
    if (gender >= 0) return gender == 1;
  }
  return false;
}

std::string FeminineCardinal(std::string_view words) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < words.size();) {
    const std::size_t end = std::min(words.find(' ', start), words.size());
    if (end > start) parts.emplace_back(words.substr(start, end - start));
    start = end + 1;
  }
  // Only what follows the last million, billion or trillion agrees.
  std::size_t from = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (IsScaleWord(parts[i])) from = i + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (i >= from) {
      if (part == "um") {
        part = "uma";
      } else if (part == "dois") {
        part = "duas";
      } else if (part.ends_with("entos")) {
        part.replace(part.size() - 2, 1, "a");
      }
    }
    out += (out.empty() ? "" : " ") + part;
  }
  return out;
}

}  // namespace tts
