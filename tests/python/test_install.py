import os
import subprocess
import sys
import sysconfig


def test_installed_module_imports_from_a_prefix(tmp_path):
    build = os.environ["GENTRANS_BUILD_DIR"]
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    version = f"python{sys.version_info.major}.{sys.version_info.minor}"
    site = prefix / "lib" / version / "dist-packages"
    assert (site / "gentrans" / "_core.pyi").exists()
    assert (prefix / "share" / "doc" / "gentrans" / "python.md").exists()  # with the other guides
    code = "import gentrans, sys; r = gentrans.run(gentrans.data_set(1), duration=0.01); " \
           "print(gentrans.__file__, len(r))"
    env = dict(os.environ, PYTHONPATH=str(site))
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(str(site)) and done.stdout.split()[-1] == "11"


def test_package_prefix_installs_into_debians_python_path(tmp_path):
    build = os.environ["GENTRANS_BUILD_DIR"]
    env = dict(os.environ, DESTDIR=str(tmp_path))
    subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], check=True, capture_output=True, env=env)
    assert (tmp_path / "usr/lib/python3/dist-packages/gentrans/__init__.py").exists()
    assert "/usr/lib/python3/dist-packages" in sys.path or sysconfig.get_default_scheme() != "posix_local"
