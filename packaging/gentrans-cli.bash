# bash completion for gentrans-cli: its options, the words of the options with a fixed choice,
# and file names where an option reads or writes a file ("-" being standard input or output).

_gentrans_cli() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --problem)
            COMPREPLY=($(compgen -W 'rlc linear nonlinear' -- "$cur"))
            return ;;
        --dataset)
            COMPREPLY=($(compgen -W '1 2' -- "$cur"))
            return ;;
        --dt)
            COMPREPLY=($(compgen -W '1 0.5 0.2' -- "$cur"))
            return ;;
        --method)
            COMPREPLY=($(compgen -W 'rk4 rk6' -- "$cur"))
            return ;;
        --mode)
            COMPREPLY=($(compgen -W 'grid separate' -- "$cur"))
            return ;;
        --start)
            COMPREPLY=($(compgen -W 'zero steady' -- "$cur"))
            return ;;
        --lanes)
            COMPREPLY=($(compgen -W '1 2 4' -- "$cur"))
            return ;;
        --axis)
            COMPREPLY=($(compgen -W 'd q' -- "$cur"))
            return ;;
        --order)
            COMPREPLY=($(compgen -W '1 2 3' -- "$cur"))
            return ;;
        --columns)
            local names='time Id If iD1 iD2 Iq iQ1 iQ2 iQ3 w delta alfa beta Ud Uq U I P Te IU'
            local prefix=${cur%,*}
            [[ $prefix == "$cur" ]] && prefix='' || prefix+=','
            COMPREPLY=($(compgen -P "$prefix" -W "$names" -- "${cur##*,}"))
            compopt -o nospace
            return ;;
        --plot | --plot-inductances)
            _filedir '@(wmf|png|svg|pdf)'
            return ;;
        --report)
            _filedir '@(html|htm)'
            return ;;
        --csv | --compare | --reference | --occ-points | --fit-ssfr)
            _filedir '@(csv|CSV)'
            return ;;
        --params | --save-params | --scenario | --machine | --export-machine)
            _filedir
            return ;;
        --set | --duration | --sweep | --band | --vary | --samples | --seed | --threads | --event | --cct | \
            --cct-range | --cct-accuracy | --cct-horizon | --locus | --fit)
            return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--problem --dataset --params --set --duration --dt --method --mode
            --dq-same --no-dq-same --transformer --sweep --band --csv --matrices --save-params --plot
            --columns --plot-inductances --vary --samples --seed --threads --lanes --start --compare
            --event --scenario --report --cct --cct-range --cct-accuracy --cct-horizon
            --machine-parameters --operating-point --modes --locus --short-circuit-test --ssfr
            --open-circuit --occ-points --fit --reference --short-circuit-scenario --sensitivity
            --fit-ssfr --axis --order --machine --export-machine --help --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    fi
} &&
    complete -F _gentrans_cli gentrans-cli
