/*
 * Turns the search for a data folder into a single path, or into a CommandError whose message is
 * made from that same search result.
 */
#include "cli/commands.h"
#include "corpus/data_folder/data_folder.h"
#include "corpus/data_folder/data_location.h"

namespace corvel::cli {

std::string default_data_folder() {
  const std::string program_folder = executable_folder();
  const DataLocation location = find_data_location(program_folder);
  if (!location.found()) throw CommandError(data_not_found_message(location, sample_data_script(program_folder)));
  return location.data_folder();
}

}  // namespace corvel::cli
