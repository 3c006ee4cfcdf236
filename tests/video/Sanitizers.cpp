// LeakSanitizer's suppressions for this binary: fontconfig's configuration parser loses
// a few hundred bytes once per process while it loads its configuration, which no
// caller can free.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
