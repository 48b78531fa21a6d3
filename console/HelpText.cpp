/*
 * Supplies the command line's help and version texts. The general help is one fixed text in two
 * languages; the help of a single verb is put together from two tables, one of verbs and one of
 * options. The tables hold wording only: OptionApplies and OptionsOf decide which options a verb
 * has, and an option's bare name joins their answer to its row. The JSON form reads the same
 * tables but takes the English wording alone.
 */
#include "console/HelpText.h"

#include "console/ConsoleOutput.h"
#include "console/JsonReport.h"
#include "jobs/ProgramFacts.h"

namespace kc {

// The wording here is separate from kVerbHelp and kOptionHelp below, so a change to a command or
// an option has to be made in both places and in both languages.
std::wstring HelpText() {
    // A raw literal: line ends become part of the text, and backslashes and quotes need no escape.
    // A closing parenthesis followed directly by a quote would end it early, so that pair must not
    // occur in the text. Descriptions are aligned by hand after 24 columns, a Chinese character
    // counting as two: "  --suite 文件夹" takes 2 + 8 + 6 = 16 columns, so 8 blanks follow.
    return LR"(Kestrune 命令行：不打开窗口，编译、安装或卸载控件包。

用法：Kestrune 命令 [选项]
      Kestrune help 命令     某个命令的用法、选项和示例（也可写 Kestrune 命令 --help）
      Kestrune --version     版本、版权、许可证，以及日志和备份所在的文件夹

命令：
  list                  列出找到的 IDE：简称、文件夹、是否已安装控件包
  check                 检查源码目录，并把 cxVer.inc 复制到各组件的源码文件夹
  compile               编译所选 IDE 的全部控件包
  install               把编译好的控件包安装到所选 IDE
  uninstall             从所选 IDE 卸载控件包
  update                更新：先编译，编译成功的版本再卸载旧的、安装新的
  restore 备份.reg      按安装或卸载前的备份文件恢复 IDE 的注册表项
  verify                不启动 IDE，检查它能否加载登记的每个包，以及安装后被改动的设置（只读）

选项：
  --ide 名称,名称,...   所选 IDE 的简称（如 d7,xe2,d12），或 all 表示全部找到的 IDE
  --suite 文件夹        控件包源码根目录（默认：当前文件夹）
  --stop-on-error       出错时停止
  --delete-output       编译前删除旧的输出目录（否则只编译有改动的包）
  --rebuild             全部重新编译（同 --delete-output）
  --win64               同时处理 Win64 平台（支持的 IDE）
  --cpp                 同时生成C++Builder文件（.hpp、.bpi、.lib，带 C++Builder 的 IDE），
                        安装时加入 C++ 的包含路径和库路径
  --debug-dcu           同时编译调试版DCU（单独的目录），安装时加入“Debug DCU Path”
  --jobs N              最多同时运行 N 个编译器（默认：按处理器数和可用内存）
  --dry-run             安装、卸载、更新：只列出将要修改的注册表项，不作任何更改
  --json                结果以 JSON 输出到标准输出（输出信息改到标准错误）
  --log 文件            把全部日志另存到文件（UTF-8；不能覆盖源码目录中的文件）
  --yes                 对窗口会问的问题一律回答“是”
  --kill-ide            所选版本的 IDE 正在运行时先结束它（否则拒绝运行）
  --utf8                重定向的输出用 UTF-8（默认：控制台的代码页）
  -q, --quiet           只显示错误和结果（不显示进度和过程）
  -v, --verbose         另外显示编译器输出的每一行
  --help, -h, /?        显示本说明

命令和选项不区分大小写；选项的值可写作 --ide d7、--ide=d7、/ide d7 或 /ide:d7。
每次运行的日志（开头写明版本、操作、选项、源码目录和所选 IDE）保存在 %LOCALAPPDATA%\Kestrune\Logs，
最后一行写明文件位置；--log 另存一份。

退出码：0 全部完成；1 编译或注册表出错，或有所选版本未处理；2 参数错误或输入被拒绝；
        3 有问题需要回答（未给 --yes）；4 被 Ctrl+C 或 Ctrl+Break 停止。

示例：
  Kestrune compile --ide d7,xe2 --suite "D:\DevExpress VCL" --stop-on-error --log build.log
  Kestrune install --ide all --yes
  Kestrune update --ide d7,xe2 --yes --log update.log

Kestrune command line: compiles, installs or uninstalls the suite without the window.

Usage: Kestrune COMMAND [options]
       Kestrune help COMMAND  one command's usage, options and an example (or: Kestrune COMMAND --help)
       Kestrune --version     version, copyright, licence, and where the logs and backups are

Commands:
  list                  the IDEs found: short name, folder, whether the suite is registered
  check                 checks the source tree and copies cxVer.inc into every component's Sources folder
  compile               compiles every package for the chosen IDEs
  install               registers the compiled suite in the chosen IDEs
  uninstall             removes the suite from the chosen IDEs
  update                compiles, then where it built uninstalls and installs
  restore BACKUP.reg    puts an IDE's keys back as a backup made before an install or uninstall holds them
  verify                checks, without starting the IDE, that it can load every package it lists, and what
                        was changed since the install (reads only)

Options:
  --ide NAME,NAME,...   short names of the IDEs (for example d7,xe2,d12), or all for every IDE found
  --suite FOLDER        the suite's root folder (default: the current folder)
  --stop-on-error       stop at the first error
  --delete-output       delete the old output tree before compiling (otherwise only what changed is built)
  --rebuild             rebuild everything (the same as --delete-output)
  --win64               the Win64 platform too (IDEs that have it)
  --cpp                 the C++Builder files too (.hpp, .bpi, .lib; IDEs with C++Builder),
                        their folders on the IDE's C++ include and library paths
  --debug-dcu           the debug units too (a folder of their own), on "Debug DCU Path"
  --jobs N              at most N compilers at once (default: by processors and free memory)
  --dry-run             install, uninstall, update: list the registry changes, change nothing
  --json                the result as JSON on standard output (the log goes to standard error)
  --log FILE            the whole log also into FILE (UTF-8; never a file of the suite folder)
  --yes                 answer Yes to every question the window would ask
  --kill-ide            end the chosen versions' running IDEs first (otherwise the run refuses to start)
  --utf8                redirected output in UTF-8 (default: the console's code page)
  -q, --quiet           errors and the outcome only (no progress, no steps)
  -v, --verbose         every line the compiler writes too
  --help, -h, /?        this text

Commands and options ignore letter case; a value may be given as --ide d7, --ide=d7, /ide d7 or /ide:d7.
Each run's log (headed by the version, operation, options, suite folder and chosen IDEs) is kept in
%LOCALAPPDATA%\Kestrune\Logs; the last line says where; --log keeps another copy.

Exit codes: 0 all done; 1 a compile or registry error, or a ticked version not done;
            2 bad arguments or a refused input;
            3 a question left unanswered (no --yes); 4 stopped by Ctrl+C or Ctrl+Break.

Examples:
  Kestrune compile --ide d7,xe2 --suite "D:\DevExpress VCL" --stop-on-error --log build.log
  Kestrune install --ide all --yes
  Kestrune update --ide d7,xe2 --yes --log update.log
)";
}

namespace {

// Chinese and English wording side by side. The pointers are made into strings with no test for
// null, so a row has to fill every field; one left out at the end would be a null pointer.
struct VerbHelp {
    Verb verb;
    const wchar_t* usage;  // after "Kestrune "
    const wchar_t* usageEnglish;
    const wchar_t* what;
    const wchar_t* whatEnglish;
    const wchar_t* example;  // after "Kestrune "
};
// The row order is the order of the verbs in HelpJson. Neighbouring literals with no comma between
// them join without a blank, so an English piece that goes on in the next has to end with its own.
// Examples that hold a path are raw literals because a backslash starts an escape in a plain one:
// \xe2 in the backup's name would be read as a character code.
const VerbHelp kVerbHelp[] = {
    {Verb::List, L"list", L"list", L"列出找到的 IDE：简称、文件夹、是否已安装控件包（以 Tab 分隔）。",
     L"lists the IDEs found: short name, folder, whether the suite is registered (tab-separated).", L"list"},
    {Verb::Check, L"check [--suite 文件夹]", L"check [--suite FOLDER]", L"检查源码目录是否完整，并把 cxVer.inc 复制到各组件的 Sources 文件夹。",
     L"checks the source tree and copies cxVer.inc into every component's Sources folder.",
     LR"(check --suite "D:\DevExpress VCL")"},
    {Verb::Compile, L"compile --ide 名称,...|all [选项]", L"compile --ide NAME,...|all [options]", L"用各 IDE 的命令行编译器编译控件包：只编译自上次编译以来源代码、编译选项或编译器有改动的包"
     L"（--rebuild 全部重新编译）。",
     L"compiles the packages with each chosen IDE's command-line compiler: only those whose sources, switches or "
     L"compiler changed since the last compile (--rebuild: every one).",
     LR"(compile --ide d7,xe2 --suite "D:\DevExpress VCL" --stop-on-error --log build.log)"},
    {Verb::Install, L"install --ide 名称,...|all [选项]", L"install --ide NAME,...|all [options]",
     L"把编译好的控件包安装到所选 IDE（先备份其注册表项）。",
     L"registers the compiled suite in the chosen IDEs (their keys backed up first).", L"install --ide all --yes"},
    {Verb::Uninstall, L"uninstall --ide 名称,...|all [选项]", L"uninstall --ide NAME,...|all [options]",
     L"从所选 IDE 卸载控件包，恢复安装前的设置（先备份其注册表项）。",
     L"removes the suite from the chosen IDEs and gives back what the install found (keys backed up first).",
     L"uninstall --ide xe2 --yes"},
    {Verb::Update, L"update --ide 名称,...|all [选项]", L"update --ide NAME,...|all [options]",
     L"更新：先编译；编译全部成功的版本再卸载已安装的、安装新编译的；编译失败的版本保持原样安装。可以反复运行（换了新的控件源代码时）。",
     L"compiles first; where the build succeeded it uninstalls what is installed and installs the new build; where it "
     L"failed the suite stays installed as it was. A build machine can run it again and again.",
     L"update --ide d7,xe2 --stop-on-error --yes --log update.log"},
    {Verb::Restore, L"restore 备份.reg [选项]", L"restore BACKUP.reg [options]", L"按安装或卸载前的备份文件恢复 IDE 的注册表项。",
     L"puts an IDE's keys back as a backup made before an install or uninstall holds them.",
     LR"(restore "%LOCALAPPDATA%\Kestrune\Backups\xe2-20261222-081500.reg" --yes)"},
    {Verb::Verify, L"verify --ide 名称,...|all [--json]", L"verify --ide NAME,...|all [--json]",
     L"不启动 IDE，检查它启动时会加载的每个包（以及 64 位 IDE 的）：文件在不在、平台对不对、需要的 BPL 能否找到、"
     L"导入的函数是否存在、是否有单元在两个包中；并列出安装后被其他工具或用户改动的注册表值。"
     L"每个问题是标准错误上的一行错误，每个 IDE 的计数和结果在标准输出上。"
     L"只读：不写注册表、不写文件；IDE 开着也可以运行。发现问题时退出码为 1。",
     L"checks, without starting the IDE, every package it loads at its start (and the 64-bit IDE's): the file, its "
     L"platform, the BPLs it needs, the functions it imports, no unit in two packages; and lists the registry values "
     L"another tool or the user changed since the install. Each finding is an error line on standard error; the "
     L"count per IDE and the outcome go to standard output. It reads only, and may run while the IDE is open. Exit "
     L"code 1 when something was found.",
     L"verify --ide d12,d13"},
};

// The wording of one option. shownEnglish stands last with a null default, so a row with nothing
// to translate in its shown text, such as --win64, can end after whatEnglish.
struct OptionHelp {
    // The key, without dashes, spelled as OptionApplies and OptionInfo have it. Under another
    // spelling HelpJson finds no wording for the option.
    const wchar_t* name;
    const wchar_t* shown;
    const wchar_t* what;
    const wchar_t* whatEnglish;
    const wchar_t* shownEnglish = nullptr;  // when it differs
};
// The row order is the order of the lines in a verb's help; HelpJson follows OptionsOf instead.
// One row serves every verb that takes the option, so its wording must fit them all. The range
// given for --jobs is only text here: nothing in this table enforces it.
const OptionHelp kOptionHelp[] = {
    {L"ide", L"--ide 名称,...|all", L"所选 IDE 的简称（如 d7,xe2,d12），或 all 表示全部找到的 IDE",
     L"short names of the IDEs (d7,xe2,d12), or all for every IDE found", L"--ide NAME,...|all"},
    {L"suite", L"--suite 文件夹", L"控件包源码根目录（默认：当前文件夹）", L"the suite's root folder (default: the current folder)",
     L"--suite FOLDER"},
    {L"stop-on-error", L"--stop-on-error", L"出错时停止", L"stop at the first error"},
    {L"delete-output", L"--delete-output", L"编译前删除旧的输出目录（否则只编译有改动的包）",
     L"delete the old output tree before compiling (otherwise only what changed is built)"},
    {L"rebuild", L"--rebuild", L"全部重新编译（同 --delete-output）", L"rebuild everything (the same as --delete-output)"},
    {L"win64", L"--win64", L"同时处理 Win64 平台（支持的 IDE）", L"the Win64 platform too (IDEs that have it)"},
    {L"cpp", L"--cpp", L"同时生成C++Builder文件（带 C++Builder 的 IDE）", L"the C++Builder files too (IDEs with C++Builder)"},
    {L"debug-dcu", L"--debug-dcu", L"同时编译调试版DCU", L"the debug units too"},
    {L"jobs", L"--jobs N", L"最多同时运行 N 个编译器（1 到 64；默认：按处理器数和可用内存）",
     L"at most N compilers at once (1 to 64; default: by processors and free memory)"},
    {L"dry-run", L"--dry-run", L"只列出将要修改的注册表项，不作任何更改",
     L"list the registry changes, change nothing"},
    {L"json", L"--json", L"结果以 JSON 输出到标准输出（输出信息改到标准错误）",
     L"the result as JSON on standard output (the log goes to standard error)"},
    {L"log", L"--log 文件", L"把全部日志另存一份到文件（UTF-8；不能覆盖源码目录中的文件）",
     L"another copy of the whole log in FILE (UTF-8; never a file of the suite folder)", L"--log FILE"},
    {L"yes", L"--yes", L"对窗口会问的问题一律回答“是”", L"answer Yes to every question the window would ask"},
    {L"kill-ide", L"--kill-ide", L"所选版本的 IDE 正在运行时先结束它", L"end the chosen versions' running IDEs first"},
    {L"utf8", L"--utf8", L"重定向的输出用 UTF-8（默认：控制台的代码页）",
     L"redirected output in UTF-8 (default: the console's code page)"},
    {L"quiet", L"-q, --quiet", L"只显示错误和结果", L"errors and the outcome only"},
    {L"verbose", L"-v, --verbose", L"另外显示编译器输出的每一行", L"every line the compiler writes too"},
};

// Padded to a width on the screen: a Chinese character takes two columns.
std::wstring Padded(std::wstring s, int width) {
    // Columns, not characters: "--suite 文件夹" has 11 characters but fills 8 + 6 = 14 columns, so a
    // width of 20 adds 6 blanks, and the two at the end make 8.
    const int shown = DisplayWidth(s);
    // append takes an unsigned count, so without the test a negative difference would become a
    // huge one. A text wider than the column is not cut, and the two blanks below still part it
    // from the description.
    if (shown < width) s.append(width - shown, L' ');
    return s + L"  ";
}

}  // namespace

// Builds both languages in one pass over the options and joins them at the end, so the two lists
// hold the same options in the same order.
std::wstring VerbHelpText(Verb verb) {
    const VerbHelp* help = nullptr;
    for (const auto& h : kVerbHelp)
        if (h.verb == verb) help = &h;
    // Verb::None has no row in the table, so it gets the general help, as would a verb added
    // without one.
    if (!help) return HelpText();
    std::wstring zh = L"用法：Kestrune " + std::wstring(help->usage) + L"\n\n" + help->what + L"\n";
    std::wstring en = L"Usage: Kestrune " + std::wstring(help->usageEnglish) + L"\n\n" + help->whatEnglish + L"\n";
    std::wstring zhOptions, enOptions;
    for (const auto& o : kOptionHelp) {
        if (!OptionApplies(o.name, verb)) continue;
        zhOptions += L"  " + Padded(o.shown, 20) + o.what + L"\n";
        // Without an English form the shared one is used. Two blanks in front, 20 columns and the
        // two blanks from Padded start the description after 24 columns, the same as in HelpText.
        enOptions += L"  " + Padded(o.shownEnglish ? o.shownEnglish : o.shown, 20) + o.whatEnglish + L"\n";
    }
    zh += L"\n选项：\n" + zhOptions;
    en += L"\nOptions:\n" + enOptions;
    zh += L"\n示例：\n  Kestrune " + std::wstring(help->example) + L"\n";
    en += L"\nExample:\n  Kestrune " + std::wstring(help->example) + L"\n";
    // Each half already ends its last line, so one more line end makes the blank line between
    // them.
    return zh + L"\n" + en + L"\n全部命令：Kestrune help。All commands: Kestrune help.\n";
}

// kVerbHelp gives the verbs, OptionsOf the options of each with their letter and whether they take
// a value, and kOptionHelp the wording. Lists are built as text: a separator goes in front of each
// item but the first, which is known by the text so far being empty.
std::wstring HelpJson(Verb verb) {
    std::wstring verbs;
    for (const auto& h : kVerbHelp) {
        // Verb::None stands for all the verbs. A verb that has no row matches nothing, and the
        // list comes out as [].
        if (verb != Verb::None && h.verb != verb) continue;
        std::wstring options;
        for (const OptionInfo& o : OptionsOf(h.verb)) {
            // Stays empty when kOptionHelp has no row of that name; the option is still listed,
            // with an empty text.
            std::wstring text;
            for (const auto& oh : kOptionHelp)
                if (o.name == oh.name) text = oh.whatEnglish;
            // The dashes are added here because the names are kept without them: an option named
            // quiet with the letter q gives "--quiet" and "-q". A missing letter becomes null, not
            // an empty string.
            options += (options.empty() ? L"" : L", ") + std::wstring(L"{\"name\": ") + JsonString(L"--" + o.name) +
                       L", \"letter\": " + (o.letter.empty() ? L"null" : JsonString(L"-" + o.letter)) +
                       L", \"takesValue\": " + (o.takesValue ? L"true" : L"false") + L", \"text\": " + JsonString(text) + L"}";
        }
        // JsonString puts the quotes around its text itself, so the literals beside it hold none.
        // options is finished JSON and goes in as it is.
        verbs += (verbs.empty() ? L"\n  " : L",\n  ") + std::wstring(L"{\"name\": ") + JsonString(VerbName(h.verb)) +
                 L", \"usage\": " + JsonString(L"Kestrune " + std::wstring(h.usageEnglish)) + L", \"text\": " +
                 JsonString(h.whatEnglish) + L", \"options\": [" + options + L"]}";
    }
    return L"{\"verb\": " + (verb == Verb::None ? std::wstring(L"null") : JsonString(VerbName(verb))) +
           L", \"verbs\": [" + verbs + L"]}";
}

std::wstring VersionText() {
    std::wstring text;
    // The last line is ended too, as in HelpText, so the text can be written out with nothing
    // added.
    for (const auto& line : facts::AboutLines()) text += line + L"\n";
    return text;
}

}  // namespace kc
