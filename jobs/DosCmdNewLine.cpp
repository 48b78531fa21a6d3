#include "app/MainUnit.h"
#include "jobs/OutputInterpreter.h"

// Every line a job prints: progress markers move the bar forward, error
// lines go to the log and, when the user asked for it, stop the operation.
// Nothing else reaches the log.
void TForm1::DosCmdNewLine(TDosCommand* Sender, const std::wstring& NewLine, TOutputType OutputType) {
    LineReading line = ReadConsoleLine(NewLine);
    if (line.blank) return;
    if (line.isError) {
        if (IsStopWhenError) {
            switch (Tag) {
            case 1: StopCompile(ErrorStopMessageFor(1)); break;
            case 2: StopInstall(ErrorStopMessageFor(2)); break;
            case 3: StopUnInstall(ErrorStopMessageFor(3)); break;
            }
        }
        Memo1.Add(ErrorPrefixFor(Tag) + line.working);
        if (IsStopWhenError) return;
    }
    if (line.hasMarker) {
        // The bar never moves back; past its end it stays full.
        if (line.marker != -1 && JobProgressBar && line.marker > JobProgressBar->Position())
            JobProgressBar->SetPosition(line.marker);
    }
}
