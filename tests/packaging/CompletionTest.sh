#!/bin/bash
# The bash completion of gentrans-cli: it offers every option of --help and the words of the
# options with a fixed choice. bash-completion's helpers are stood in for, so the test needs only
# bash. Usage: CompletionTest.sh COMPLETION_FILE PROGRAM
set -u
completion=$1
program=$2
failures=0

_init_completion() {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    split=false
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
        split=true
    fi
    return 0
}
compopt() { :; }
_filedir() { COMPREPLY=(FILES); }

source "$completion" || exit 1

# Words typed so far, the last being completed -> what COMPREPLY holds, space-separated.
completes() {
    local expected=$1
    shift
    COMP_WORDS=(gentrans-cli "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _gentrans_cli
    local got="${COMPREPLY[*]}"
    if [[ $got != "$expected" ]]; then
        echo "gentrans-cli $* <TAB>: '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

# Every option of --help is offered once its name is typed whole.
for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    COMP_WORDS=(gentrans-cli "$option")
    COMP_CWORD=1
    COMPREPLY=()
    _gentrans_cli
    if [[ " ${COMPREPLY[*]} " != *" $option "* ]]; then
        echo "gentrans-cli $option <TAB> does not offer $option: '${COMPREPLY[*]}'"
        failures=$((failures + 1))
    fi
done
completes "--problem" --prob
completes "rlc" --problem r
completes "nonlinear" --problem=n
completes "1 0.5 0.2" --dt ''
completes "steady" --start s
completes "If,Id If,If If,Iq If,I If,IU" --columns If,I
completes "FILES" --csv ''
completes "FILES" --params r
completes "" --duration 1
exit $((failures > 0))
