"""A machine from its standard parameters, its datasheet or its dynamic-data record."""

import pytest

import gentrans

# P. Kundur, "Power System Stability and Control", McGraw-Hill 1994, Examples 3.1 and 3.2:
# the 555 MVA, 24 kV, 60 Hz machine's classical standard parameters.
BOOK = dict(Xd=1.81, Xd_=0.30, Xd__=0.23, Td0_=8.0, Td0__=0.03, Xq=1.76, Xq_=0.65, Xq__=0.25,
            Tq0_=1.0, Tq0__=0.07, Xl=0.15, Ra=0.003, H=3.5, Sn=555e6, Un=24e3, fn=60, definition="classical")


def test_standard_parameters_give_the_books_circuit():
    p = gentrans.machine_from_standard(**BOOK)
    for name, book in {"Lad": 1.66, "Lsf": 0.165, "Rf": 0.0006, "LD1": 0.1713, "RD1": 0.0284,
                       "Laq": 1.61, "LQ1": 0.7252, "RQ1": 0.00619, "LQ2": 0.125, "RQ2": 0.02368}.items():
        assert p[name] == pytest.approx(book, rel=0.02), name
    classical = gentrans.machine_parameters(p)["classical"]
    assert classical["X''d"] == pytest.approx(0.23, rel=1e-12)
    assert classical["T'q0"] == pytest.approx(1.0, rel=1e-12)
    # H on Sn: J = H Sn p^2 / omegaN^2.
    assert p["J"] == pytest.approx(3.5 * 555e6 / (2 * 3.141592653589793 * 60) ** 2, rel=1e-12)
    # Values not given are the base's: here its stator resistance.
    assert gentrans.machine_from_standard(p, Xd__=0.22, definition="classical")["R"] == p["R"]


def test_mistakes_are_refused_in_the_callers_words(tmp_path):
    with pytest.raises(TypeError, match=r"unknown keyword 'Xdd'; the names are Xd, Xd_, Xd__"):
        gentrans.machine_from_standard(Xdd=1.8)
    with pytest.raises(TypeError, match=r"Xd is a number"):
        gentrans.machine_from_standard(Xd="1.8")
    with pytest.raises(ValueError, match=r"X''d must be below X'd \(0\.3\), not 0\.35"):
        gentrans.machine_from_standard(**{**BOOK, "Xd__": 0.35})
    with pytest.raises(ValueError, match=r"definition is 'exact' or 'classical'"):
        gentrans.machine_from_standard(definition="rough")
    bad = tmp_path / "bad.dyr"
    bad.write_text("1 'GENSAL' 1 5 0.04 0.06 3 /\n")
    with pytest.raises(gentrans.ParameterFileError, match=r"bad\.dyr, line 1: the GENSAL record has 4 values"):
        gentrans.read_machine(bad)
    target = tmp_path / "three.dyr"
    with pytest.raises(gentrans.ParameterFileError, match=r"model type 3"):
        gentrans.write_machine(gentrans.data_set(2), target)
    assert not target.exists()


def test_record_and_datasheet_round_trip(tmp_path):
    p = gentrans.machine_from_standard(**{**BOOK, "Xq__": 0.23})
    gentrans.write_machine(p, tmp_path / "m.dyr")
    first = gentrans.read_machine(tmp_path / "m.dyr")
    gentrans.write_machine(first, tmp_path / "again.dyr")
    second = gentrans.read_machine(tmp_path / "again.dyr")
    assert [first[c] for c in range(60)] == [second[c] for c in range(60)]
    gentrans.write_machine(gentrans.data_set(2), tmp_path / "m.txt")
    back = gentrans.read_machine(tmp_path / "m.txt")
    exact, original = gentrans.machine_parameters(back)["exact"], gentrans.machine_parameters(gentrans.data_set(2))["exact"]
    for name in ("X'd", "X''d", "X'''d", "T'd0", "T'''q0"):
        assert exact[name] == pytest.approx(original[name], rel=1e-9), name
