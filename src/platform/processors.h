// How many processors this program may run on: those of its affinity mask (a container or
// taskset may allow fewer than the machine has), at least 1.
#pragma once

namespace qv {

unsigned UsableProcessors();

}  // namespace qv
