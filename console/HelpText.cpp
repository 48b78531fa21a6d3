#include "console/HelpText.h"

namespace kc {

std::wstring HelpText() {
    return LR"(Kestrune 命令行：不打开窗口，编译、安装或卸载控件包。

用法：Kestrune 命令 [选项]

命令：
  list                  列出找到的 IDE：简称、文件夹、是否已安装控件包
  check                 检查源码目录，并把 cxVer.inc 复制到各组件的源码文件夹
  compile               编译所选 IDE 的全部控件包
  install               把编译好的控件包安装到所选 IDE
  uninstall             从所选 IDE 卸载控件包
  restore 备份.reg      按安装或卸载前的备份文件恢复 IDE 的注册表项

选项：
  --ide 名称,名称,...   所选 IDE 的简称（如 d7,xe2,d12），或 all 表示全部找到的 IDE
  --suite 文件夹        控件包源码根目录（默认：当前文件夹）
  --stop-on-error       出错时停止
  --delete-output       编译前删除旧的输出目录
  --win64               同时处理 Win64 平台（支持的 IDE）
  --jobs N              最多同时运行 N 个编译器（默认：按处理器数和可用内存）
  --log 文件            把全部日志另存到文件（UTF-8；不能覆盖源码目录中的文件）
  --yes                 对窗口会问的问题一律回答“是”
  --kill-ide            有 IDE 正在运行时先结束它（否则拒绝运行）
  --utf8                重定向的输出用 UTF-8（默认：控制台的代码页）
  --help, -h, /?        显示本说明

命令和选项不区分大小写；选项的值可写作 --ide d7、--ide=d7、/ide d7 或 /ide:d7。

退出码：0 全部完成；1 编译或注册表出错；2 参数错误或输入被拒绝；
        3 有问题需要回答（未给 --yes）；4 被 Ctrl+C 或 Ctrl+Break 停止。

示例：
  Kestrune compile --ide d7,xe2 --suite "D:\DevExpress VCL" --stop-on-error --log build.log
  Kestrune install --ide all --yes

Kestrune command line: compiles, installs or uninstalls the suite without the window.

Usage: Kestrune COMMAND [options]

Commands:
  list                  the IDEs found: short name, folder, whether the suite is registered
  check                 checks the source tree and copies cxVer.inc into every component's Sources folder
  compile               compiles every package for the chosen IDEs
  install               registers the compiled suite in the chosen IDEs
  uninstall             removes the suite from the chosen IDEs
  restore BACKUP.reg    puts an IDE's keys back as a backup made before an install or uninstall holds them

Options:
  --ide NAME,NAME,...   short names of the IDEs (for example d7,xe2,d12), or all for every IDE found
  --suite FOLDER        the suite's root folder (default: the current folder)
  --stop-on-error       stop at the first error
  --delete-output       delete the old output tree before compiling
  --win64               the Win64 platform too (IDEs that have it)
  --jobs N              at most N compilers at once (default: by processors and free memory)
  --log FILE            the whole log also into FILE (UTF-8; never a file of the suite folder)
  --yes                 answer Yes to every question the window would ask
  --kill-ide            end a running IDE first (otherwise the run refuses to start)
  --utf8                redirected output in UTF-8 (default: the console's code page)
  --help, -h, /?        this text

Commands and options ignore letter case; a value may be given as --ide d7, --ide=d7, /ide d7 or /ide:d7.

Exit codes: 0 all done; 1 a compile or registry error; 2 bad arguments or a refused input;
            3 a question left unanswered (no --yes); 4 stopped by Ctrl+C or Ctrl+Break.

Examples:
  Kestrune compile --ide d7,xe2 --suite "D:\DevExpress VCL" --stop-on-error --log build.log
  Kestrune install --ide all --yes
)";
}

}  // namespace kc
