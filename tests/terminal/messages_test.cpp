// SPDX-License-Identifier: MIT
// The program's own messages in the user's language and character set: Russian in a Russian
// locale, English elsewhere and wherever the catalogue lacks a message; the catalogue found from
// wherever the program's file is.
#include <iconv.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "detached_run.h"
#include "pty/pty_terminal.h"
#include "vorn_session.h"

namespace {

constexpr const char* kRussianUsage =
    "Использование: vorn\n"
    "Регистрационная анкета станции BBS. Заполните анкету в терминале; F10\n"
    "(или Ctrl+S) записывает её в vorndat.dat и создаёт ADM_VORN.ME в текущем\n"
    "каталоге, Esc выходит без сохранения.\n"
    "  -h, --help  показать эту справку и выйти\n"
    "  --version   показать версию и выйти\n"
    "Прочие аргументы не учитываются, так что меню BBS может передавать\n"
    "свои обычные ключи (-N1).\n"
    "Код возврата: 0 анкета записана или оставлена по Esc, 1 нет терминала,\n"
    "2-5, 100, 101 и 103 не удалось использовать файл, 255 прервано по Ctrl+C,\n"
    "128+N завершено сигналом N.\n"
    "Клавиши, файлы и окружение описаны в vorn(1).\n";
constexpr const char* kEnglishUsageStart = "Usage: vorn\nThe BBS registration questionnaire.";

// `text` (UTF-8) in the character set `charset`, as iconv converts it.
std::string Converted(const std::string& text, const char* charset) {
  iconv_t conversion = iconv_open(charset, "UTF-8");
  // The input's size is room enough: a Cyrillic letter takes two bytes in UTF-8 and one in KOI8-R
  // or IBM866, so these texts shrink or keep their length. The resize below cuts off what stayed
  // unused.
  std::string converted(text.size(), '\0');
  char* in = const_cast<char*>(text.data());
  char* out = converted.data();
  std::size_t in_left = text.size();
  std::size_t out_left = converted.size();
  const bool done = iconv(conversion, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1);
  iconv_close(conversion);
  converted.resize(converted.size() - out_left);
  // A failed conversion returns a text naming the character set, so that the comparison in the
  // test fails and shows the cause.
  return done ? converted : std::string("(no conversion to ") + charset + ")";
}

// ./build.sh test makes the Russian locales; without them (and root) these tests are skipped.
bool RussianLocalesInstalled() {
  // Copied into a string because later setlocale calls may overwrite the storage that the returned
  // pointer refers to; the copy is needed to restore the locale at the end.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  bool installed = true;
  for (const char* locale : {"ru_RU.UTF-8", "ru_RU.KOI8-R", "ru_RU.IBM866"}) {
    installed = installed && std::setlocale(LC_CTYPE, locale) != nullptr;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return installed;
}

class MessagesTest : public VornTest {
 protected:
  void SetUp() override {
    if (!RussianLocalesInstalled()) GTEST_SKIP() << "the Russian locales are not installed here";
  }
  // The environment's locale: LC_ALL left unset, so that LANG, LC_MESSAGES and LANGUAGE speak.
  ProgramRun VornIn(const std::string& lang) const {
    ProgramRun run = Vorn();
    // LC_ALL outranks LC_MESSAGES and LANG, so a value left in the base environment would hide the
    // one set here.
    run.environment.erase("LC_ALL");
    run.environment["LANG"] = lang;
    return run;
  }
  // Takes the run by value, so the added argument stays out of the caller's copy.
  DetachedResult Help(ProgramRun run) const {
    run.arguments.push_back("--help");
    return RunDetached(run);
  }
};

TEST_F(MessagesTest, HelpIsInTheLocalesLanguageAndCharacterSet) {
  const struct {
    const char* lang;
    const char* charset;  // of the Russian text; none for English
  } cases[] = {{"ru_RU.UTF-8", "UTF-8"},
               {"ru_RU.KOI8-R", "KOI8-R"},
               {"ru_RU.IBM866", "IBM866"},
               {"C", nullptr},
               {"C.UTF-8", nullptr}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.lang);
    const DetachedResult result = Help(VornIn(test.lang));
    EXPECT_EQ(result.exit_status, 0);
    if (test.charset == nullptr) {
      EXPECT_TRUE(result.out.starts_with(kEnglishUsageStart)) << result.out;
    } else {
      // The Russian text is compared whole and byte for byte, so an answer in the right language
      // but the wrong character set fails.
      EXPECT_EQ(result.out, Converted(kRussianUsage, test.charset));
    }
  }
}

TEST_F(MessagesTest, LanguageAndLcMessagesChooseAsGettextUsersExpect) {
  const struct {
    const char* variable;
    const char* value;
    bool russian;
  } cases[] = {{"LANGUAGE", "de:ru", true},  // the first language with a catalogue
               {"LANGUAGE", "en", false},
               {"LC_MESSAGES", "C", false},
               {"LC_ALL", "C", false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.variable) + "=" + test.value);
    ProgramRun run = VornIn("ru_RU.UTF-8");
    run.environment[test.variable] = test.value;
    const std::string out = Help(run).out;
    // Both beginnings are checked, so output that starts with neither usage line fails whichever
    // language is expected.
    EXPECT_EQ(out.starts_with("Использование: vorn\n"), test.russian) << out;
    EXPECT_EQ(out.starts_with("Usage: vorn\n"), !test.russian) << out;
  }
}

TEST_F(MessagesTest, TheReasonOnStandardErrorIsTranslatedToo) {
  const struct {
    const char* lang;
    // A std::string, not a pointer, because Converted returns a temporary that the table must
    // keep.
    std::string start;
  } cases[] = {
      {"ru_RU.UTF-8", "vorn: нет терминала, на котором можно показать анкету (/dev/tty: "},
      {"ru_RU.KOI8-R",
       Converted("vorn: нет терминала, на котором можно показать анкету (/dev/tty: ", "KOI8-R")},
      {"C", "vorn: no terminal to show the form on (/dev/tty: "}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.lang);
    const DetachedResult result = RunDetached(VornIn(test.lang));
    EXPECT_EQ(result.exit_status, 1);
    // Only the beginning is compared: it stops after "/dev/tty: ", before the reason that follows.
    EXPECT_TRUE(result.err.starts_with(test.start)) << result.err;
  }
}

// What the program says of a terminal type this system has no description of: after the form,
// of the entry that stood in, or in place of it.
TEST_F(MessagesTest, TheMissingDescriptionIsSaidInRussian) {
  const struct {
    const char* term;
    int exit_status;
    std::vector<std::string> said;
  } cases[] = {
      {"xterm-ghostty",
       0,
       {"vorn: в этой системе нет описания терминала \"xterm-ghostty\":",
        "  анкета показана по описанию \"xterm-256color\"",
        "  чтобы перенести описание самого терминала, выполните там, где он работает:",
        "    infocmp -x xterm-ghostty | ssh HOST tic -x -"}},
      {"blorp", 1, {"vorn: в этой системе нет описания терминала \"blorp\""}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.term);
    ProgramRun run = VornIn("ru_RU.UTF-8");
    run.environment["TERM"] = test.term;
    PtyTerminal vorn(run);
    if (test.exit_status == 0) {
      ASSERT_TRUE(WaitForForm(vorn));
      vorn.Press(Key::kEsc);
    }
    ASSERT_TRUE(vorn.WaitForExit());

    EXPECT_EQ(vorn.exit_status(), test.exit_status);
    // The banner, where the form was shown, stands on the row before.
    const int first = test.exit_status == 0 ? 2 : 1;
    for (std::size_t line = 0; line < test.said.size(); ++line) {
      EXPECT_EQ(vorn.TrimmedRow(first + static_cast<int>(line)), test.said[line]) << vorn.Dump();
    }
  }
}

// The plain C locale's characters are shown as C.UTF-8's, and a language of LC_MESSAGES is
// written in them too, not in ASCII.
TEST_F(MessagesTest, TheNoticeWrapsRussianByCharacters) {
  const struct {
    const char* lang;
    const char* messages;  // LC_MESSAGES, or none
  } cases[] = {{"ru_RU.UTF-8", nullptr}, {"C", "ru_RU.UTF-8"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.lang);
    ProgramRun run = VornIn(test.lang);
    if (test.messages != nullptr) run.environment["LC_MESSAGES"] = test.messages;
    run.columns = 30;
    run.rows = 8;
    PtyTerminal vorn(run);
    ASSERT_TRUE(vorn.WaitFor("the notice, wrapped", [](const PtyTerminal& shown) {
      return shown.TrimmedRow(1) == "Для анкеты нужно окно не" &&
             shown.TrimmedRow(2) == "меньше 40 x 10, а это окно 30" &&
             shown.TrimmedRow(3) == "x 8. Увеличьте его или нажмите" &&
             shown.TrimmedRow(4) == "Ctrl+C, чтобы выйти." && !shown.cursor_visible();
    })) << vorn.Dump();
    vorn.Press(Key::kCtrlC);
    ASSERT_TRUE(vorn.WaitForExit());
    EXPECT_TRUE(LeftTerminalAsFound(vorn));
  }
}

// A copy of the program laid out as a package installs it, in a prefix other than the build's.
class InstalledCopyTest : public MessagesTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(prefix_ / "bin");
    // Only the catalogue's directory is made; the file itself is left to each test, which decides
    // what the translation contains.
    std::filesystem::create_directories(Catalogue().parent_path());
    std::filesystem::copy_file(VORN_BINARY, prefix_ / "bin/vorn");
  }
  std::filesystem::path Catalogue() const {
    return prefix_ / "share/locale/ru/LC_MESSAGES/vorn.mo";
  }
  std::string InstalledHelp() const {
    ProgramRun run = VornIn("ru_RU.UTF-8");
    run.arguments = {(prefix_ / "bin/vorn").string(), "--help"};
    return RunDetached(run).out;
  }

  TempDirectory install_;
  // Must stay declared after install_, from which it is initialised: members are initialised in
  // the order of their declaration.
  std::filesystem::path prefix_ = install_ / "usr";
};

TEST_F(InstalledCopyTest, FindsTheCatalogueBesideItself) {
  std::filesystem::copy_file(VORN_CATALOGUES "/ru/LC_MESSAGES/vorn.mo", Catalogue());
  EXPECT_EQ(InstalledHelp(), kRussianUsage);
}

// A translation made before the usage changed: that message is missing, or fuzzy.
TEST_F(InstalledCopyTest, AMessageTheCatalogueLacksIsEnglish) {
  // The entry with the empty msgid is the PO header, which gives the character set of the
  // translations. The second entry makes this a working Russian catalogue that lacks just the
  // usage text.
  const std::string header =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "msgid \"standard output\"\nmsgstr \"стандартный вывод\"\n\n";
  // The first pass has no entry for the usage at all; the second has a fuzzy one, which msgfmt
  // leaves out by default, so both must end in English.
  for (const std::string& usage :
       {std::string(), std::string("#, fuzzy\nmsgid \"Usage: vorn\\n\"\nmsgstr \"Запуск\\n\"\n")}) {
    SCOPED_TRACE(usage);
    const std::filesystem::path source = install_ / "old.po";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // msgfmt reads it.
    std::ofstream(source) << header << usage;
    const std::string make = "msgfmt -o '" + Catalogue().string() + "' '" + source.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    EXPECT_TRUE(InstalledHelp().starts_with(kEnglishUsageStart));
  }
}

}  // namespace
