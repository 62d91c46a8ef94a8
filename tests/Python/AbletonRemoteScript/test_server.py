"""The bridge server over a real socket in a temporary home."""
import os
import socket
import stat
import unittest

import support
from support import Client, Harness, protocol, server


PERFORMED = []


def echo(op, arguments):
    PERFORMED.append(op)
    if op == 'nan':
        return float('nan')
    return {'op': op, 'arguments': arguments}


class ServerTestCase(unittest.TestCase):
    tick = True

    def setUp(self):
        self.harness = Harness(echo, tick=self.tick)
        self.addCleanup(self.harness.close)

    def client(self):
        client = Client(self.harness)
        self.addCleanup(client.close)
        return client

    def accepted(self):
        client = self.client()
        hello, verdict = client.handshake()
        self.assertEqual(verdict, {'ok': True})
        return client


class FilesTests(unittest.TestCase):
    def test_folder_and_files_are_private_and_removed_on_stop(self):
        with support.TemporaryHome() as home:
            os.makedirs(home.folder, mode=0o755)
            os.chmod(home.folder, 0o755)
            # Left by a Live that crashed.
            stale = socket.socket(socket.AF_UNIX)
            stale.bind(os.path.join(home.folder, server.SOCKET_NAME))
            stale.close()
            bridge = server.BridgeServer(home.folder, 12, lambda job: None, lambda text: None)
            bridge.start()
            self.assertEqual(stat.S_IMODE(os.stat(home.folder).st_mode), 0o700)
            self.assertEqual(stat.S_IMODE(os.stat(bridge.token_path).st_mode), 0o600)
            self.assertEqual(stat.S_IMODE(os.stat(bridge.socket_path).st_mode), 0o600)
            bridge.stop()
            self.assertEqual(os.listdir(home.folder), [])

    def test_stopping_leaves_the_files_of_a_newer_instance(self):
        with support.TemporaryHome() as home:
            older = server.BridgeServer(home.folder, 12, lambda job: None, lambda text: None)
            older.start()
            newer = server.BridgeServer(home.folder, 12, lambda job: None, lambda text: None)
            newer.start()
            older.stop()
            self.assertEqual(sorted(os.listdir(home.folder)), [server.SOCKET_NAME, server.TOKEN_NAME])
            newer.stop()


class HandshakeTests(ServerTestCase):
    def test_challenge_announces_the_version(self):
        hello, verdict = self.client().handshake()
        self.assertEqual(hello['hello'], 12)
        self.assertEqual(len(hello['nonce']), 32)
        self.assertEqual(verdict, {'ok': True})

    def test_a_wrong_proof_is_refused_and_the_connection_closed(self):
        client = self.client()
        hello, verdict = client.handshake(token='guess')
        self.assertEqual(verdict, {'ok': False, 'error': 'not authorised'})
        self.assertIsNone(client.receive())

    def test_each_connection_gets_a_fresh_nonce(self):
        self.assertNotEqual(self.client().receive()['nonce'], self.client().receive()['nonce'])

    def test_the_peer_user_comes_from_the_socket(self):
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(ours.close)
        self.addCleanup(theirs.close)
        self.assertEqual(server.peer_uid(ours), os.getuid())

    def test_a_client_of_another_user_gets_no_challenge(self):
        original = server.peer_uid
        server.peer_uid = lambda connection: os.getuid() + 1
        self.addCleanup(setattr, server, 'peer_uid', original)
        self.assertIsNone(self.client().receive())


class RequestTests(ServerTestCase):
    def test_requests_are_answered_by_id_in_turn(self):
        client = self.accepted()
        self.assertEqual(client.request('tracks', 7, index=2),
                         {'id': 7, 'result': {'op': 'tracks', 'arguments': {'index': 2}}})
        self.assertEqual(client.request(5, 8), {'id': 8, 'error': 'A request needs the name of a command.'})
        self.assertEqual(client.request('nan', 9), {'id': 9, 'error': 'Live’s answer to “nan” could not be sent.'})
        self.assertEqual(client.request('song', 10)['id'], 10)

    def test_out_of_step_clients_are_hung_up_on(self):
        cases = [
            ('no id', protocol.encode({'op': 'tracks'})),
            ('id as text', protocol.encode({'op': 'tracks', 'id': '1'})),
            ('not JSON', b'{"op":\n'),
            ('a list', b'[1]\n'),
            ('too long', b'x' * (protocol.MAX_BUFFERED + 1)),
        ]
        for name, data in cases:
            with self.subTest(name):
                client = self.accepted()
                try:
                    client.send(data)
                except OSError:
                    pass  # the script may hang up before reading all of it
                self.assertIsNone(client.receive())

    def test_a_frame_left_half_written_does_not_reach_the_next_connection(self):
        client = self.accepted()
        client.send(b'{"op":"tracks","id":')
        client.close()
        other = self.accepted()
        self.assertEqual(other.request('song', 1)['id'], 1)


class StalledLiveTests(ServerTestCase):
    tick = False

    def test_a_request_live_never_runs_ends_the_connection_without_a_reply(self):
        original = server.JOB_SECONDS
        server.JOB_SECONDS = 0.05
        self.addCleanup(setattr, server, 'JOB_SECONDS', original)
        client = self.accepted()
        del PERFORMED[:]
        self.assertIsNone(client.request('tracks'))
        # Live catches up later: the job was dropped, nothing runs it.
        self.harness.jobs.run()
        self.assertEqual(PERFORMED, [])


if __name__ == '__main__':
    unittest.main()
