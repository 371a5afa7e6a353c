// Writes a benchmark corpus: make_corpus DIR [FILES [SEED [LEVELS]]].
#include <cstdio>
#include <cstdlib>

#include "corpus.h"

// Omitted arguments keep the defaults of CorpusOptions. Both ranges are checked before
// ensure_corpus touches the folder; bad arguments exit with 2, a failed write with 1.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: make_corpus DIR [FILES [SEED [LEVELS]]]\n");
        return 2;
    }
    CorpusOptions options;
    if (argc > 2) options.file_count = std::atoi(argv[2]);
    if (argc > 3) options.seed = std::strtoull(argv[3], nullptr, 10);
    if (argc > 4) options.external_levels = std::atoi(argv[4]);
    if (options.file_count < 0 || options.file_count > max_corpus_files) {
        std::fprintf(stderr, "make_corpus: FILES must be 0 to %d\n", max_corpus_files);
        return 2;
    }
    // ensure_corpus draws level numbers by a remainder of LEVELS, so 0 would divide by zero;
    // 100000 gives at most 99999, five digits.
    if (options.external_levels < 1 || options.external_levels > 100000) {
        std::fprintf(stderr, "make_corpus: LEVELS must be 1 to 100000\n");
        return 2;
    }
    if (!ensure_corpus(argv[1], options)) {
        std::fprintf(stderr, "make_corpus: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
