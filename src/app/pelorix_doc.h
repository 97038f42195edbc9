// CPelorixDoc: the document of the single-document shell. It holds nothing; creating a new one
// always succeeds and it reads and writes nothing.
#pragma once

namespace quimbo {

class CPelorixDoc {
 public:
  bool OnNewDocument() { return true; }
};

}  // namespace quimbo
