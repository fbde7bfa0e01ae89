// Stand-in for the device's log: one line per message on standard error, "E/tag: message".

#include <android/log.h>

#include <cstdarg>
#include <cstdio>

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  static constexpr char kLetters[] = "??VDIWEFS";
  const char letter = (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
  char message[1024] = "";
  int n = 0;
  if (fmt) {
    va_list args;
    va_start(args, fmt);
    n = std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
  }
  std::fprintf(stderr, "%c/%s: %s\n", letter, tag ? tag : "", message);
  return n < 0 ? n : n + 1;
}
