#include "engine/DataReader.h"

namespace corvina {

std::string TDataReader::DebugText() const {
  return "DataReader class " + ClassName() + "\r\n" + " Desc: " + Description();
}

}  // namespace corvina
