/*
 * Finds the program's folder through /proc, derives the module search list from it, and wraps
 * dlopen and dlsym so that a failure comes back as a text naming the path.
 */
#include "platform/base/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace quimbo::modules {

namespace {

// dlerror's text, led by the file it is about (dlerror names it for some failures only).
std::string Reason(const std::string& path, const char* fallback) {
  const char* why = dlerror();
  const std::string text = why ? why : fallback;
  return text.find(path) == std::string::npos ? path + ": " + text : text;
}

}  // namespace

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::vector<std::string> ModuleFolders() {
  const std::string program = ProgramFolder();
  return {program, program + "/" + QUIMBO_MODULE_DIR_FROM_BIN};
}

void* OpenSymbol(const std::string& path, bool noLoad, const char* symbol, std::string& error, void** handle) {
  // Drops an error left by an earlier call, so that Reason reports only what fails below.
  dlerror();
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (noLoad ? RTLD_NOLOAD : 0));
  if (!h) {
    error = Reason(path, noLoad ? "not loaded" : "cannot be loaded");
    return nullptr;
  }
  void* address = dlsym(h, symbol);
  if (!address) {
    error = Reason(path, "no entry");
    // Even a no-load dlopen adds a reference when it succeeds, so it is given back here; the
    // caller's handle stays untouched.
    dlclose(h);
    return nullptr;
  }
  *handle = h;
  return address;
}

void Close(void* handle) {
  if (handle) dlclose(handle);
}

}  // namespace quimbo::modules
