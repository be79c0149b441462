// Everyday written forms read as a Brazilian reads them aloud: the table
// gives a text and the words the normalisation must make of it (blanks
// between words do not count). Rows are UTF-8 here and cp1252 in the engine.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine_text/everyday_text.h"
#include "engine_text/noun_gender.h"
#include "engine_text/text_normalisation.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace {

// The words and punctuation marks of a text, one blank between each.
std::string Words(std::string text) {
  // Each of the five marks , . ; ! ? is padded with blanks so it becomes a word of its own.
  // "mundo." and "mundo ." then both give "mundo .", and a blank missing or added before a mark
  // does not fail a row. Other signs such as ':' or '/' stay stuck to their neighbours, which is
  // why a row like "25:70" can expect ":setenta" as one word.
  std::string spaced;
  for (const char c : text) {
    if (c == ',' || c == '.' || c == ';' || c == '!' || c == '?') {
      spaced += std::string(" ") + c + " ";
    } else {
      spaced += c;
    }
  }
  // Extraction with >> skips any run of whitespace, tabs and line ends included, so several blanks
  // collapse into one and a text of blanks alone yields "".
  std::istringstream in(spaced);
  std::string word;
  std::string out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Each test starts from a reset normalisation state with the abbreviation file loaded, and the
// state is reset again afterwards so no table loaded here reaches the next test.
class EverydayTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::Install();
    // The engine names its files by "c:\\..." paths; this maps drive C onto the folder given by
    // TEMBRIKA_SOURCE_DRIVE_C, and it must come before the load below, which reads such a path.
    platform::SetDriveCRoot(TEMBRIKA_SOURCE_DRIVE_C);
    tts::ResetTextNormalisationForTests();
    // A fatal failure in SetUp stops the test body from running, so no row is checked against a
    // normaliser whose abbreviations failed to load.
    ASSERT_TRUE(tts::LoadAbbreviations(std::string_view("c:\\quiral\\dezizede\\portug.abr")));
  }
  void TearDown() override { tts::ResetTextNormalisationForTests(); }
};

// Both strings are UTF-8 literals; they are converted to cp1252 and passed through Words before
// they are compared.
struct Row {
  const char* text;
  const char* words;
};

// Every kind of form, in a sentence where it matters, and its near misses.
const Row kRows[] = {
    // Clock times and durations in hours.
    {"15h20", "quinze e vinte"},
    {"9h", "nove horas"},
    {"10h", "dez horas"},
    {"1h", "uma hora"},
    {"22h", "vinte e duas horas"},
    {"14h30", "quatorze e trinta"},
    {"14h00", "quatorze horas"},
    {"2h15min", "duas horas e quinze minutos"},
    {"10h30min", "dez horas e trinta minutos"},
    {"30h20", "trinta horas e vinte minutos"},
    {"14:30", "quatorze e trinta"},
    {"8:50", "oito e cinqüenta"},
    {"8:05", "oito e cinco"},
    {"12:00", "doze horas"},
    {"21:01", "vinte e uma e um"},
    {"14:30:15", "quatorze horas, trinta minutos e quinze segundos"},
    {"A reunião é às 15h20.", "A reunião é às quinze e vinte."},
    {"Abre das 9h às 18h.", "Abre das nove horas às dezoito horas."},
    {"O trem sai às 7:45, não atrase.", "O trem sai às sete e quarenta e cinco, não atrase."},
    {"25:70", "vinte e cinco :setenta"},
    // Dates.
    {"20/07/1969", "vinte de julho de mil novecentos e sessenta e nove"},
    {"01/05/2024", "primeiro de maio de dois mil e vinte e quatro"},
    {"1/1/2000", "primeiro de janeiro de dois mil"},
    {"25/12", "vinte e cinco de dezembro"},
    {"07/09", "sete de setembro"},
    {"31/12/99", "trinta e um de dezembro de noventa e nove"},
    {"1º de maio", "primeiro de maio"},
    {"2024-03-15", "quinze de março de dois mil e vinte e quatro"},
    {"15-03-2024", "quinze de março de dois mil e vinte e quatro"},
    {"Nasceu em 20/07/1969.", "Nasceu em vinte de julho de mil novecentos e sessenta e nove."},
    {"32/13/2020", "trinta e dois barra treze barra dois mil e vinte"},
    // Money.
    {"R$ 2.345,67", "dois mil trezentos e quarenta e cinco reais e sessenta e sete centavos"},
    {"R$ 0,50", "cinqüenta centavos"},
    {"R$ 0,01", "um centavo"},
    {"R$ 1,00", "um real"},
    {"R$ 1", "um real"},
    {"R$ 10", "dez reais"},
    {"R$2,5", "dois reais e cinqüenta centavos"},
    {"R$ 1.200,00", "mil e duzentos reais"},
    {"R$ 1.000.000,00", "um milhão de reais"},
    {"R$ 2 milhões", "dois milhões de reais"},
    {"R$ 1,5 bilhão", "um vírgula cinco bilhão de reais"},
    {"R$ 5 mil", "cinco mil reais"},
    {"Custa R$ 2,50.", "Custa dois reais e cinqüenta centavos."},
    {"US$ 3", "três dólares"},
    {"US$ 1,99", "um dólar e noventa e nove centavos"},
    {"€ 45", "quarenta e cinco euros"},
    {"€1", "um euro"},
    {"45 €", "quarenta e cinco euros"},
    {"$ 10", "dez dólares"},
    // Percentages.
    {"15%", "quinze por cento"},
    {"2,5%", "dois vírgula cinco por cento"},
    {"100 %", "cem por cento"},
    {"0,75%", "zero vírgula setenta e cinco por cento"},
    {"Subiu 3%.", "Subiu três por cento."},
    // Units.
    {"3 kg", "três quilos"},
    {"1 kg", "um quilo"},
    {"5kg", "cinco quilos"},
    {"500 g", "quinhentos gramas"},
    {"12 km", "doze quilômetros"},
    {"10 m", "dez metros"},
    {"30 cm", "trinta centímetros"},
    {"5 mm", "cinco milímetros"},
    {"1,80 m", "um vírgula oitenta metros"},
    {"120 m²", "cento e vinte metros quadrados"},
    {"3 m³", "três metros cúbicos"},
    {"80 km/h", "oitenta quilômetros por hora"},
    {"250 ml", "duzentos e cinqüenta mililitros"},
    {"2 l", "dois litros"},
    {"1,5 l", "um vírgula cinco litros"},
    {"31°C", "trinta e um graus Celsius"},
    {"-5 °C", "menos cinco graus Celsius"},
    {"20°", "vinte graus"},
    {"2 h", "duas horas"},
    {"45 min", "quarenta e cinco minutos"},
    {"1 min", "um minuto"},
    {"30 s", "trinta segundos"},
    {"100 W", "cem watts"},
    {"8 GB", "oito gigabytes"},
    {"Faz 31°C hoje.", "Faz trinta e um graus Celsius hoje."},
    {"3 maçãs", "três maçãs"},
    // Years and large numbers.
    {"1987", "mil novecentos e oitenta e sete"},
    {"1200", "mil e duzentos"},
    {"1001", "mil e um"},
    {"1100", "mil e cem"},
    {"1500", "mil e quinhentos"},
    {"1999", "mil novecentos e noventa e nove"},
    {"2024", "dois mil e vinte e quatro"},
    {"2050", "dois mil e cinqüenta"},
    {"3.000", "três mil"},
    {"1.234", "mil duzentos e trinta e quatro"},
    {"2.500.000", "dois milhões e quinhentos mil"},
    {"1.234.567", "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete"},
    {"1.000.001", "um milhão e um"},
    {"2.001.000", "dois milhões e mil"},
    {"No ano de 1500.", "No ano de mil e quinhentos."},
    // Roman numerals that are numbers, and capitals that are not.
    {"século XIX", "século dezenove"},
    {"século V", "século quinto"},
    {"séc. XX", "século vinte"},
    {"Luís XIV", "Luís quatorze"},
    {"Pedro II", "Pedro segundo"},
    {"Dom Pedro I", "Dom Pedro primeiro"},
    {"João Paulo II", "João Paulo segundo"},
    {"Bento XVI", "Bento dezesseis"},
    {"Papa Pio X", "Papa Pio décimo"},
    {"parte III", "parte três"},
    {"capítulo IV", "capítulo quatro"},
    {"cap. XII", "capítulo doze"},
    {"vol. II", "volume dois"},
    {"No século XXI, tudo mudou.", "No século vinte e um, tudo mudou."},
    {"Rua X", "Rua xis"},
    {"o CD", "o sê dê"},
    {"Luís IIII", "Luís IIII"},
    {"Veio Luís. II", "Veio Luís. II"},
    // Scores and dimensions.
    {"3 x 0", "três a zero"},
    {"2 x 1", "dois a um"},
    {"2x1", "dois a um"},
    {"O Brasil venceu por 3 x 1.", "O Brasil venceu por três a um."},
    {"2 x 3 m", "dois por três metros"},
    {"2 x 3 x 4 cm", "dois por três por quatro centímetros"},
    {"1,5 x 2 m", "um vírgula cinco por dois metros"},
    {"1920x1080", "mil novecentos e vinte por mil e oitenta"},
    {"2x mais", "duas vezes mais"},
    {"2 x 3 = 6", "dois vezes três igual seis"},
    {"2 xícaras", "duas xícaras"},
    // Simple fractions.
    {"1/2", "um meio"},
    {"1/3", "um terço"},
    {"2/3", "dois terços"},
    {"1/4", "um quarto"},
    {"3/4", "três quartos"},
    {"5/8", "cinco oitavos"},
    {"9/5", "nove quintos"},
    {"3/16", "três dezesseis avos"},
    {"1/100", "um centésimo"},
    {"Use 1/2 xícara.", "Use um meio xícara."},
    // E-mail and web addresses.
    {"fulano@gmail.com", "fulano arroba gmail ponto com"},
    {"joao.silva@empresa.com.br", "joao ponto silva arroba empresa ponto com ponto bê érre"},
    {"maria_2@exemplo.org", "maria sublinhado dois arroba exemplo ponto org"},
    {"www.google.com.br", "dábliu dábliu dábliu ponto google ponto com ponto bê érre"},
    {"https://www.gov.br/saude", "dábliu dábliu dábliu ponto gov ponto bê érre barra saude"},
    {"http://exemplo.com/a-b", "exemplo ponto com barra a hífen bê"},
    {"site.com", "site ponto com"},
    {"Escreva para ana@uol.com.br.", "Escreva para ana arroba uol ponto com ponto bê érre."},
    {"Veja www.ibge.gov.br, por favor.", "Veja dábliu dábliu dábliu ponto ibge ponto gov ponto bê érre, por favor."},
    // Telephone numbers and postal codes.
    {"(11) 98765-4321", "um um, nove oito sete meia cinco, quatro três dois um"},
    {"98765-4321", "nove oito sete meia cinco, quatro três dois um"},
    {"3333-4444", "três três três três, quatro quatro quatro quatro"},
    {"Ligue (21) 2222-3333.", "Ligue dois um, dois dois dois dois, três três três três."},
    {"01310-100", "zero um três um zero, um zero zero"},
    {"01.310-100", "zero um três um zero, um zero zero"},
    {"CEP 70040-010", "CEP sete zero zero quatro zero, zero um zero"},
    {"555-1234", "cinco cinco cinco traço um dois três quatro"},
    // Numbers before feminine nouns, and before masculine ones.
    {"2 semanas", "duas semanas"},
    {"1 caneta", "uma caneta"},
    {"32 cadeiras", "trinta e duas cadeiras"},
    {"200 pessoas", "duzentas pessoas"},
    {"21 horas", "vinte e uma horas"},
    {"1 vez", "uma vez"},
    {"2 vezes", "duas vezes"},
    {"500 páginas", "quinhentas páginas"},
    {"302 casas", "trezentas e duas casas"},
    {"22 mulheres", "vinte e duas mulheres"},
    {"2 flores", "duas flores"},
    {"3 funções", "três funções"},
    {"2 viagens", "duas viagens"},
    {"2 noites", "duas noites"},
    {"1 mão", "uma mão"},
    {"2 irmãs", "duas irmãs"},
    {"2 cidades", "duas cidades"},
    {"2 mil pessoas", "duas mil pessoas"},
    {"1.200 pessoas", "mil e duzentas pessoas"},
    {"2.000.000 de pessoas", "dois milhões de pessoas"},
    {"Comprei 2 camisas e 2 sapatos.", "Comprei duas camisas e dois sapatos."},
    {"2 dias", "dois dias"},
    {"2 problemas", "dois problemas"},
    {"2 sistemas", "dois sistemas"},
    {"2 mapas", "dois mapas"},
    {"2 motoristas", "dois motoristas"},
    {"2 carros", "dois carros"},
    {"de 2 a 3 dias", "de dois a três dias"},
    {"ganhou de 2 para 1", "ganhou de dois para um"},
    {"os 2 estavam lá", "os dois estavam lá"},
    // What the general rules already read right stays so.
    {"-12", "menos doze"},
    {"3,14", "três vírgula quatorze"},
    {"12.5", "doze ponto cinco"},
    {"007", "zero zero sete"},
    {"1º", "primeiro"},
    {"2ª vez", "segunda vez"},
    {"nº 5", "número cinco"},
    {"nº5", "número cinco"},
    {"Sr. Silva", "senhor Silva"},
    {"a.e", "a ponto e"},
    {"Olá, mundo.", "Olá, mundo."},
};

// The lower bound on the row count makes the test fail if the table is cut down by accident.
TEST_F(EverydayTextTest, ReadsEverydayFormsAsSpoken) {
  EXPECT_GE(std::size(kRows), 150u);
  for (const Row& row : kRows) {
    // The conversion is needed because a letter such as "ã" is two bytes in the UTF-8 literal but
    // one byte in the cp1252 text the engine reads.
    const std::string text = platform::Utf8ToCp1252(row.text);
    // Both sides go through Words, so only the order of words and of the five marks is compared.
    // EXPECT rather than ASSERT lets every failing row be reported in one run, and the streamed
    // text names the row.
    EXPECT_EQ(Words(tts::NormalizeText(text)), Words(platform::Utf8ToCp1252(row.words))) << row.text;
  }
}

// Zero is the answer for anything that is not a numeral in the usual subtractive form: a letter
// repeated four times (IIII, MMMM), an invalid pair (VX, IC), trailing letters (XIVA) or an empty
// string. No numeral is worth zero, so zero cannot be confused with a real value, and 3999 is the
// largest value accepted.
TEST_F(EverydayTextTest, RomanNumeralsWrittenTheUsualWayOnly) {
  const std::pair<const char*, int> cases[] = {
      {"I", 1}, {"IV", 4}, {"IX", 9}, {"XIV", 14}, {"XIX", 19}, {"XL", 40}, {"MCMLXIX", 1969}, {"MMMCMXCIX", 3999},
      {"IIII", 0}, {"VX", 0}, {"IC", 0}, {"MMMM", 0}, {"", 0}, {"XIVA", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(tts::RomanValue(text), value) << text;
}

TEST_F(EverydayTextTest, GenderOfNounsFromEndingsAndLists) {
  for (const char* word : {"casa", "Semanas", "maçã", "função", "funções", "cidade", "viagens", "análise", "vez",
                           "vezes", "flores", "noite", "mulher", "mão", "gema"}) {
    // The conversion gives words such as "maçã" and "função" their single-byte cp1252 letters, the
    // form the check reads. "Semanas" shows that a capital first letter does not change the
    // answer.
    EXPECT_TRUE(tts::IsFeminineNoun(platform::Utf8ToCp1252(word))) << word;
  }
  // Several of these end in -a like feminine nouns (dia, problema, mapa, idioma, programa,
  // planeta) and must still come out masculine. The empty word must not count as feminine.
  for (const char* word : {"dia", "dias", "problema", "mapa", "carro", "pão", "artista", "idioma", "programa",
                           "planeta", "livro", "mês", ""}) {
    EXPECT_FALSE(tts::IsFeminineNoun(platform::Utf8ToCp1252(word))) << word;
  }
  // The number words of the thousands and units groups change gender: "duzentos e um" becomes
  // "duzentas e uma" and "trezentos e dois" becomes "trezentas e duas". The millions group keeps
  // "dois" and its own word. The literal is split after \xF5 because a hex escape takes in every
  // hex digit that follows, and 'e' is one.
  EXPECT_EQ(tts::FeminineCardinal("dois milh\xF5" "es duzentos e um mil trezentos e dois"),
            "dois milh\xF5" "es duzentas e uma mil trezentas e duas");
}

}  // namespace
