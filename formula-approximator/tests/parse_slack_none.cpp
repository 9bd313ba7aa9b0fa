// The guard without the workaround, for the tests that show what the workaround prevents.
#include "parse_slack.h"

ParseSlack::ParseSlack() = default;
ParseSlack::~ParseSlack() = default;
